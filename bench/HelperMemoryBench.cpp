// The helper's resident memory while it follows players: the real helper
// process on a private session bus beside one or three of our own MPRIS
// players, all playing, with an app connected to its socket. Every player
// changes track 40 times, each track with a cover of its own (a 600 px PNG,
// so every change recompresses a picture); once the last change has reached
// the app and the helper has rested a second, its /proc/PID/smaps is read.
//
// The counters are kB of resident memory: all of it (rss), its anonymous
// and file-backed parts, and what it is made of: the malloc heap and arenas
// with the libraries' zero-filled data (both unnamed mappings), the thread
// stacks, the library data the loader wrote (relocations, GOT),
// and the file pages of each group of libraries (Qt, ICU, the C and C++
// runtime, libdbus with systemd's library and theirs, the rest) and of the
// helper's own code. Each repetition is a fresh helper.
#include "OrvaneHelper/tests/HelperTestSupport.h"
#include "Platform/Mpris/tests/TestPlayers.h"

#include "TestSupport/DBusMock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "bench/BenchSupport.h"
#include "bench/QuietBenchMain.h"

#include <benchmark/benchmark.h>

#include <map>

using namespace orvane;

namespace {

constexpr int changesPerPlayer = 40;

// Runs the event loop for ms milliseconds without spinning.
void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The group a mapping's resident pages are counted in.
QString groupOf(const QString &path, qint64 sizeKb)
{
    static const std::vector<std::pair<QRegularExpression, QString>> groups{
        {QRegularExpression(QStringLiteral("/libQt6")), QStringLiteral("qt")},
        {QRegularExpression(QStringLiteral("/libicu")), QStringLiteral("icu")},
        {QRegularExpression(QStringLiteral("/(libc|libm|libstdc\\+\\+|libgcc_s|ld-linux-x86-64)\\.so")),
         QStringLiteral("runtime")},
        {QRegularExpression(
             QStringLiteral("/(libdbus-1|libsystemd|libgcrypt|libgpg-error|liblz4|libzstd|liblzma|libcap)"
                            "\\.so")),
         QStringLiteral("dbus")},
        {QRegularExpression(QStringLiteral("/OrvaneHelper$")), QStringLiteral("own")},
    };
    if (path == QLatin1String("[heap]"))
        return QStringLiteral("heap_and_bss");
    if (path == QLatin1String("[stack]"))
        return QStringLiteral("stacks");
    if (path.isEmpty())
        // glibc gives a thread the stack size limit (8 MiB, less its guard
        // page); malloc's arenas grow inside 64 MiB reservations, and a
        // library's zero-filled data follows its file.
        return sizeKb >= 8180 && sizeKb <= 8192 ? QStringLiteral("stacks") : QStringLiteral("heap_and_bss");
    for (const auto &[pattern, group] : groups)
        if (pattern.match(path).hasMatch())
            return group;
    return path.startsWith(QLatin1Char('/')) && path.contains(QLatin1String(".so")) ? QStringLiteral("other_libs")
                                                                                    : QStringLiteral("other");
}

// kB per group, and rss, anon, file and relocated (library pages the
// loader or the program wrote), from /proc/PID/smaps.
std::map<QString, double> residentMemory(qint64 pid)
{
    std::map<QString, double> kb;
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return kb;
    static const QRegularExpression header(QStringLiteral("^[0-9a-f]+-[0-9a-f]+ \\S+ \\S+ \\S+ \\S+\\s*(.*)$"));
    QString path, group;
    qint64 size = 0;
    for (const QByteArray &raw : smaps.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (const auto m = header.match(line); m.hasMatch()) {
            path = m.captured(1).trimmed();
            group.clear();
            continue;
        }
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        if (fields.size() < 2)
            continue;
        const qint64 value = fields[1].toLongLong();
        if (fields[0] == QLatin1String("Size:")) {
            size = value;
            group = groupOf(path, size);
        } else if (fields[0] == QLatin1String("Rss:")) {
            kb[QStringLiteral("rss")] += double(value);
            kb[group] += double(value);
            kb[path.startsWith(QLatin1Char('/')) ? QStringLiteral("file") : QStringLiteral("anon")] += double(value);
        } else if (fields[0] == QLatin1String("Anonymous:") && path.startsWith(QLatin1Char('/'))) {
            // Written library pages are anonymous, not file pages.
            kb[QStringLiteral("relocated")] += double(value);
            kb[QStringLiteral("file")] -= double(value);
            kb[QStringLiteral("anon")] += double(value);
            kb[group] -= double(value);
        }
    }
    return kb;
}

int threadCount(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    return -1;
}

void HelperResidentMemory(benchmark::State &state)
{
    const int playerCount = int(state.range(0));
    test::PrivateBus bus;
    if (!bus.isRunning()) {
        state.SkipWithError("no dbus-daemon");
        return;
    }
    QTemporaryDir covers;
    const auto artUrl = [&](int player, int change) {
        return QUrl::fromLocalFile(covers.filePath(QStringLiteral("cover-%1-%2.png").arg(player).arg(change))).toString();
    };
    for (int p = 0; p < playerCount; ++p)
        for (int n = 0; n < changesPerPlayer; ++n)
            // A file of its own for each change: every change loads a cover.
            test::testCover()
                .scaled(600, 600)
                .convertToFormat(QImage::Format_RGB32)
                .transformed(QTransform().rotate(90 * (n % 4)))
                .save(covers.filePath(QStringLiteral("cover-%1-%2.png").arg(p).arg(n)));

    for (auto _ : state) {
        test::HelperProcess helper(bus.address());
        std::vector<std::unique_ptr<test::TestMprisPlayer>> players;
        for (int p = 0; p < playerCount; ++p)
            players.push_back(std::make_unique<test::TestMprisPlayer>(bus.address(), QStringLiteral("bench%1").arg(p)));
        test::HelperClient app(helper.socketPath());
        if (!helper.isRunning() || !app.isConnected()) {
            state.SkipWithError("the helper did not start");
            return;
        }
        QString last;
        for (int n = 0; n < changesPerPlayer; ++n)
            for (int p = 0; p < playerCount; ++p) {
                last = QStringLiteral("Song %1 of player %2").arg(n).arg(p);
                players[p]->setMetadata({{"xesam:title", last},
                                         {"xesam:artist", QStringList{"Artist"}},
                                         {"xesam:album", "Album"},
                                         {"mpris:length", qlonglong(200'000'000)},
                                         {"mpris:artUrl", artUrl(p, n)},
                                         {"mpris:trackid", QStringLiteral("/bench/%1/%2").arg(p).arg(n)}});
                if (n == 0)
                    players[p]->setPlaybackStatus("Playing");
                pump(20);
            }
        if (!app.waitForItem([&](auto &i) { return i.title == last && i.artwork && i.artwork->image; })) {
            state.SkipWithError("the last change never reached the app");
            return;
        }
        pump(1000);
        const auto kb = residentMemory(helper.pid());
        if (kb.empty()) {
            state.SkipWithError("cannot read the helper's smaps");
            return;
        }
        for (const auto &[name, value] : kb)
            state.counters[name.toStdString()] = value;
        state.counters["threads"] = threadCount(helper.pid());
    }
}

} // namespace

BENCHMARK(HelperResidentMemory)->ArgName("players")->Arg(1)->Arg(3)->Iterations(1)->Repetitions(2);

int main(int argc, char **argv)
{
    return bench::runQuietBenchmarks(argc, argv);
}
