/*
 * Turns each read, write or listing of a desktop setting into one run of the command-line tool
 * that belongs to the setting's store. The store picks the program and the shape of its arguments;
 * run() starts it, waits, and reduces the outcome to a success flag and trimmed output. Calls
 * block until the tool ends or times out. Output counts only when the tool exited normally with
 * code 0.
 */
#include "Platform/DesktopSettings/CommandDesktopSettings.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace orvane {

namespace {
// Applies to the start and to the finish separately, so one run can block for longer than this in
// total.
constexpr int toolTimeoutMs = 5000;

// KDE Plasma 6's tools, else Plasma 5's.
QString kdeTool(const QString &verb)
{
    // The verb "read" gives kreadconfig6 or kreadconfig5. The 5 name is returned without a look
    // whether it exists; if it doesn't, run() fails to start it and the setting reads as nothing.
    const QString six = QStringLiteral("k%1config6").arg(verb);
    return QStandardPaths::findExecutable(six).isEmpty() ? QStringLiteral("k%1config5").arg(verb) : six;
}

// "plasmaparc/General" → {"--file", "plasmaparc", "--group", "General", "--key", key}
QStringList kconfigAddress(const DesktopSetting &setting)
{
    // The file is what stands before the first slash and the group is all the rest, so a group
    // with slashes of its own stays whole: "a/b/c" gives file "a" and group "b/c".
    return {QStringLiteral("--file"),  setting.group.section(QLatin1Char('/'), 0, 0),
            QStringLiteral("--group"), setting.group.section(QLatin1Char('/'), 1),
            QStringLiteral("--key"),   setting.key};
}

// Property paths that come back from xfconf-query are used again only when
// they look like one.
bool isPropertyPath(const QString &path)
{
    // At least one segment is needed, each with a leading slash: "/plugins/plugin-5" passes, while
    // "/", "plugins" and "/plugins/" don't.
    static const QRegularExpression pattern(QStringLiteral("^(/[A-Za-z0-9_.-]+)+$"));
    return path.size() <= 256 && pattern.match(path).hasMatch();
}
} // namespace

// Starts the program directly with its argument list, with no shell between, so quotes and spaces
// in a value need no escaping. A default Result, with ok false, stands for a tool that didn't
// start or didn't finish in time.
CommandDesktopSettings::Result CommandDesktopSettings::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(toolTimeoutMs))
        return {};
    if (!process.waitForFinished(toolTimeoutMs)) {
        // The short wait after the kill lets the child be reaped before the QProcess is destroyed.
        process.kill();
        process.waitForFinished(1000);
        logger().error(QStringLiteral("%1 did not answer within %2 ms").arg(program).arg(toolTimeoutMs));
        return {};
    }
    const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return {ok, QString::fromUtf8(process.readAllStandardOutput()).trimmed()};
}

std::optional<QString> CommandDesktopSettings::read(const DesktopSetting &setting)
{
    Result result;
    switch (setting.store) {
    case DesktopSetting::Store::gsettings:
        result = run(QStringLiteral("gsettings"), {QStringLiteral("get"), setting.group, setting.key});
        break;
    case DesktopSetting::Store::xfconf:
        result = run(QStringLiteral("xfconf-query"),
                     {QStringLiteral("-c"), setting.group, QStringLiteral("-p"), setting.key});
        break;
    case DesktopSetting::Store::kconfig:
        result = run(kdeTool(QStringLiteral("read")), kconfigAddress(setting));
        // kreadconfig prints an empty line for an entry that isn't there.
        if (result.ok && result.output.isEmpty())
            return std::nullopt;
        break;
    }
    return result.ok ? std::optional<QString>(result.output) : std::nullopt;
}

// An empty optional picks the tool's own way to unset: reset for gsettings, -r for xfconf-query,
// --delete for kwriteconfig. An empty string is still a value and is written as one.
bool CommandDesktopSettings::write(const DesktopSetting &setting, const std::optional<QString> &value)
{
    Result result;
    switch (setting.store) {
    case DesktopSetting::Store::gsettings:
        result = value ? run(QStringLiteral("gsettings"), {QStringLiteral("set"), setting.group, setting.key, *value})
                       : run(QStringLiteral("gsettings"), {QStringLiteral("reset"), setting.group, setting.key});
        break;
    case DesktopSetting::Store::xfconf: {
        QStringList arguments{QStringLiteral("-c"), setting.group, QStringLiteral("-p"), setting.key};
        // The plugins' switches we write are booleans; -n makes one the
        // plugin never stored.
        arguments << (value ? QStringList{QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("bool"),
                                          QStringLiteral("-s"), *value}
                            : QStringList{QStringLiteral("-r")});
        result = run(QStringLiteral("xfconf-query"), arguments);
        break;
    }
    case DesktopSetting::Store::kconfig: {
        QStringList arguments = kconfigAddress(setting) << QStringLiteral("--notify");
        arguments << (value ? QStringList{QStringLiteral("--type"), QStringLiteral("bool"), *value}
                            : QStringList{QStringLiteral("--delete")});
        result = run(kdeTool(QStringLiteral("write")), arguments);
        break;
    }
    }
    if (!result.ok)
        logger().error(QStringLiteral("The desktop did not take %1 %2 %3")
                           .arg(DesktopSetting::storeName(setting.store), setting.group, setting.key));
    return result.ok;
}

QList<std::pair<QString, QString>> CommandDesktopSettings::list(const DesktopSetting &under)
{
    if (under.store != DesktopSetting::Store::xfconf)
        return {};
    // Lists the whole channel with values; the narrowing to the wanted path happens in the loop
    // below.
    const Result result = run(QStringLiteral("xfconf-query"),
                              {QStringLiteral("-c"), under.group, QStringLiteral("-l"), QStringLiteral("-v")});
    QList<std::pair<QString, QString>> out;
    if (!result.ok)
        return out;
    for (const QString &line : result.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString path = line.section(QLatin1Char(' '), 0, 0);
        // The added slash keeps out the path itself and neighbours that merely begin alike: for
        // "/plugins", "/plugins/plugin-5" is taken but "/plugins-old/x" isn't. The value is the
        // rest of the line after the first space, less the padding that aligns the columns.
        if (isPropertyPath(path) && path.startsWith(under.key + QLatin1Char('/')))
            out.append({path, line.section(QLatin1Char(' '), 1).trimmed()});
    }
    return out;
}

DesktopSettings &DesktopSettings::system()
{
    static CommandDesktopSettings settings;
    return settings;
}

} // namespace orvane
