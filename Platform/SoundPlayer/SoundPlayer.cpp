#include "Platform/SoundPlayer/SoundPlayer.h"

#include "Async/ProcessWide.h"
#include "Platform/Files/RegularFile.h"

#include <QFile>
#include <QSoundEffect>

#include <unistd.h>

namespace orvane {

// The file Qt loads the sound from: a compiled-in resource, or a regular
// file held open and named by its descriptor.
struct QtSoundPlayer::OpenedSound {
    QUrl source;
    FileDescriptor descriptor;
};

namespace {
using OpenedSound = QtSoundPlayer::OpenedSound;

int g_effectsAlive = 0; // main thread only

bool isWave(const QByteArray &head)
{
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

std::shared_ptr<OpenedSound> openResource(const QUrl &url)
{
    QFile file(QLatin1Char(':') + url.path());
    if (!file.open(QIODevice::ReadOnly) || !isWave(file.read(12)))
        return nullptr;
    return std::make_shared<OpenedSound>(OpenedSound{url, FileDescriptor()});
}

// Opened without blocking and only when it is a regular file (see
// openRegularFile): a FIFO or a device is never opened.
std::shared_ptr<OpenedSound> openLocalFile(const QString &path)
{
    OpenedFile file = openRegularFile(path);
    if (file.status != OpenedFile::Status::opened)
        return nullptr;
    const int fd = file.file.get();
    auto sound = std::make_shared<OpenedSound>(
        OpenedSound{QUrl::fromLocalFile(QStringLiteral("/proc/self/fd/%1").arg(fd)), std::move(file.file)});
    char head[12];
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    if (n != ssize_t(sizeof head) || !isWave(QByteArray(head, int(n))))
        return nullptr;
    return sound;
}

std::shared_ptr<OpenedSound> openSound(const QUrl &url)
{
    if (url.scheme() == QLatin1String("qrc"))
        return openResource(url);
    if (url.isLocalFile())
        return openLocalFile(url.toLocalFile());
    return nullptr;
}

// Keeps a checked file open as long as the player that loads from it: the
// descriptor's number, and with it the name Qt caches the sound under, is
// not reused meanwhile.
class OpenFileKeeper : public QObject {
public:
    OpenFileKeeper(std::shared_ptr<OpenedSound> sound, QObject *player) : QObject(player), m_sound(std::move(sound)) {}

private:
    std::shared_ptr<OpenedSound> m_sound;
};

constinit ProcessWide<SoundPlayer> g_shared([]() -> SoundPlayer * {
    static auto *player = new QtSoundPlayer;
    return player;
});
} // namespace

SoundPlayer &SoundPlayer::shared()
{
    return g_shared.get();
}

void SoundPlayer::setShared(SoundPlayer *player)
{
    g_shared.install(player);
}

bool SoundPlayer::isReadableSound(const QUrl &url)
{
    return bool(openSound(url));
}

QtSoundPlayer::QtSoundPlayer()
{
    // One check at a time; the newest result is the one that counts.
    m_checks.setMaxThreadCount(1);
}

QtSoundPlayer::~QtSoundPlayer()
{
    m_checks.waitForDone();
}

int QtSoundPlayer::effectsAlive()
{
    return g_effectsAlive;
}

void QtSoundPlayer::Retire::operator()(QSoundEffect *effect) const
{
    effect->stop();
    if (effect->status() != QSoundEffect::Loading) {
        effect->deleteLater();
        return;
    }
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() != QSoundEffect::Loading)
            effect->deleteLater();
    });
}

void QtSoundPlayer::play(const QUrl &url)
{
    m_effect.reset();
    const int generation = ++m_generation;
    ++m_checksRunning;
    QObject *receiver = &m_receiver;
    m_checks.start([this, receiver, url, generation] {
        auto sound = openSound(url);
        // The receiver outlives every check: the destructor waits for them.
        QMetaObject::invokeMethod(
            receiver, [this, generation, sound] { checked(generation, sound); }, Qt::QueuedConnection);
    });
}

void QtSoundPlayer::checked(int generation, const std::shared_ptr<OpenedSound> &sound)
{
    --m_checksRunning;
    if (generation != m_generation || !sound)
        return;
    m_effect.reset(new QSoundEffect);
    ++g_effectsAlive;
    QObject::connect(m_effect.get(), &QObject::destroyed, [] { --g_effectsAlive; });
    new OpenFileKeeper(sound, m_effect.get());
    m_effect->setSource(sound->source);
    m_effect->setVolume(1.0f);
    // Starts as soon as Qt's loader has read the file, off this thread.
    m_effect->play();
}

void QtSoundPlayer::stop()
{
    // A sound still being checked is not to start after this.
    ++m_generation;
    if (m_effect)
        m_effect->stop();
}

} // namespace orvane
