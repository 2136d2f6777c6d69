/*
 * Turns player commands into calls on the Music app's scripting object and reads its current item
 * in steps. currentItem() copies the track, a MusicRead then polls for artwork on the clock, and
 * build() joins that copy with the play state, position and time of the final moment. The returned
 * subscription holds the read's only lasting reference, so dropping it ends the read without an
 * answer.
 */
#include "NowPlaying/Sources/ScriptablePlayerHandlers.h"

#include <QHashFunctions>

namespace orvane {

namespace {
constexpr Duration artworkWait = std::chrono::milliseconds(100);
constexpr int artworkReads = 10;

quint32 songRepeatCode(NowPlayingItem::RepeatMode mode)
{
    switch (mode) {
    case NowPlayingItem::RepeatMode::disabled: return SongRepeatCode::off;
    case NowPlayingItem::RepeatMode::repeatAll: return SongRepeatCode::all;
    case NowPlayingItem::RepeatMode::repeatOne: return SongRepeatCode::one;
    }
    // Reached only by a value outside the named modes, which counts as off.
    return SongRepeatCode::off;
}

// The first artwork of the current track, read afresh.
std::optional<MediaImage> readArtwork(const MusicApplication &app)
{
    const auto track = app.currentTrack();
    if (!track || !track->artworks || track->artworks->empty())
        return std::nullopt;
    const auto &picture = track->artworks->front().data;
    if (!picture || picture->isNull())
        return std::nullopt;
    return MediaImage(*picture);
}

// The artwork's identity as text: a hash of its pixels; "0" without one.
QString artworkIdentifier(const std::optional<MediaImage> &artwork)
{
    if (!artwork)
        return QStringLiteral("0");
    const QImage &image = artwork->image();
    // Hashes the decoded pixel buffer, any row padding included, so equal buffers give equal text.
    return QString::number(qHash(QByteArrayView(image.constBits(), image.sizeInBytes())));
}

// One read of the current item: the artwork tries and waits, then the item.
struct MusicRead : std::enable_shared_from_this<MusicRead> {
    std::shared_ptr<MusicApplication> app;
    Clock *clock;
    std::function<QDateTime()> now;
    std::function<void(std::optional<NowPlayingItem>)> done;
    MusicTrack track;
    std::optional<MediaImage> artwork;
    int reads = 0;
    ScopedTask wait;

    // Schedules the wait even when artwork was found. Artwork that turns up on the third read is
    // read at about 0, 100 and 200 ms and answered at about 300; without any, the tenth read comes
    // at about 900 ms and the answer at about 1000.
    void tryArtwork()
    {
        if (!artwork && reads < artworkReads) {
            ++reads;
            artwork = readArtwork(*app);
        }
        // The task is stored in this object, so a strong capture would let the read keep itself
        // alive. The locked pointer holds the object through afterWait(), even if done drops the
        // subscription.
        std::weak_ptr<MusicRead> weak = weak_from_this();
        wait = clock->schedule(artworkWait, [weak] {
            if (auto self = weak.lock())
                self->afterWait();
        });
    }
    void afterWait()
    {
        if (!artwork && reads < artworkReads) {
            tryArtwork();
            return;
        }
        // done is emptied before it is called, so it can't run twice, and what it captured is
        // released after the call.
        std::exchange(done, {})(build());
    }
    NowPlayingItem build() const
    {
        // Dereferencing the id relies on currentItem() having turned away tracks without one.
        NowPlayingItem item = NowPlayingItem::make(*track.id, app->playerState() == PlayerStateCode::playing, artwork);
        item.artist = track.artist;
        item.title = track.name;
        item.album = track.album;
        item.duration = track.duration;
        item.elapsedTime = app->playerPosition();
        item.timestamp = now();
        item.shuffle = app->shuffleEnabled();
        item.isMusicApp = true;
        item.artworkID = artworkIdentifier(artwork);
        item.client = NowPlayingClient(AppleMusicHandler::bundleIdentifier);
        return item;
    }
};
} // namespace

AppleMusicHandler::AppleMusicHandler(std::shared_ptr<MusicApplication> app, Clock &clock, std::function<QDateTime()> now)
    : m_app(std::move(app)), m_clock(clock), m_now(std::move(now))
{}

void AppleMusicHandler::send(const PlayerCommand &command)
{
    if (!m_app->isRunning())
        return;
    switch (command.kind) {
    case PlayerCommand::Kind::setTime: m_app->setPlayerPosition(command.time); break;
    case PlayerCommand::Kind::repeatMode: m_app->setSongRepeat(songRepeatCode(command.repeat)); break;
    case PlayerCommand::Kind::previousTrack: m_app->previousTrack(); break;
    case PlayerCommand::Kind::nextTrack: m_app->nextTrack(); break;
    case PlayerCommand::Kind::playPause: m_app->playpause(); break;
    }
}

std::optional<double> AppleMusicHandler::playerPosition() const
{
    return m_app->isRunning() ? m_app->playerPosition() : std::nullopt;
}

Subscription AppleMusicHandler::currentItem(std::function<void(std::optional<NowPlayingItem>)> done) const
{
    const auto track = m_app->isRunning() ? m_app->currentTrack() : std::nullopt;
    if (!track || !track->id) {
        // Answering through the clock lets the caller receive the subscription before done runs,
        // as it does when there is a track.
        return answerOnNextTurn(m_clock, [done] { done(std::nullopt); });
    }
    auto read = std::make_shared<MusicRead>();
    read->app = m_app;
    read->clock = &m_clock;
    read->now = m_now;
    read->done = std::move(done);
    read->track = *track;
    // Must come last: it uses app and clock at once, and weak_from_this() needs the shared pointer
    // made above.
    read->tryArtwork();
    return Subscription([read]() mutable { read.reset(); });
}

} // namespace orvane
