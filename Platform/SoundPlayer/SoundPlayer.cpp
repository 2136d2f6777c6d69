#include "Platform/SoundPlayer/SoundPlayer.h"

#include <QFile>
#include <QSoundEffect>

namespace orvane {

namespace {
SoundPlayer *installed = nullptr;
int g_effectsAlive = 0; // main thread only

QString pathOf(const QUrl &url)
{
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}
} // namespace

SoundPlayer &SoundPlayer::shared()
{
    if (installed)
        return *installed;
    static QtSoundPlayer *player = new QtSoundPlayer;
    return *player;
}

void SoundPlayer::setShared(SoundPlayer *player)
{
    installed = player;
}

bool SoundPlayer::isReadableSound(const QUrl &url)
{
    const QString path = pathOf(url);
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

QtSoundPlayer::QtSoundPlayer() = default;
QtSoundPlayer::~QtSoundPlayer() = default;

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
    if (!isReadableSound(url))
        return;
    m_effect.reset(new QSoundEffect);
    ++g_effectsAlive;
    QObject::connect(m_effect.get(), &QObject::destroyed, [] { --g_effectsAlive; });
    m_effect->setSource(url);
    m_effect->setVolume(1.0f);
    // Starts as soon as the file is loaded.
    m_effect->play();
}

void QtSoundPlayer::stop()
{
    if (m_effect)
        m_effect->stop();
}

} // namespace orvane
