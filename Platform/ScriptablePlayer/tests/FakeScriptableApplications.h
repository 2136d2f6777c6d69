/*
 * Replaces both players in tests with plain fields behind one shared template. Getters go through
 * read() and commands through take(), and both ask answers() first, so a player that is not
 * running or a member marked unanswered gives none or false. Commands are only recorded: they
 * neither change the fields nor notify, so a test sets the new values and calls post() itself.
 */
#pragma once

#include "Platform/ScriptablePlayer/ScriptableApplications.h"

#include <QSet>
#include <QStringList>

namespace orvane {

// The players' scripting objects in memory: tests set what they answer,
// post their notifications, and read back the commands they took. A member
// named in `unanswered` reads as none and takes no command.
template <class Track>
struct FakeScriptablePlayer {
    // Running from the start; once false, reads give none and commands are refused, whatever the
    // other fields hold.
    bool running = true;
    std::optional<Track> track;
    std::optional<double> position;
    std::optional<bool> shuffle;
    std::optional<quint32> state;
    // Entries must match the method names exactly, and these differ between the players:
    // "shufflingEnabled" for Spotify, "shuffleEnabled" for Music.
    QSet<QString> unanswered;
    QStringList commands; // "playpause", "setPlayerPosition 12.5", …
    // Mutable because the const currentTrack() counts its calls here.
    mutable int trackReads = 0;

    // Sends the map as it is; `state` and `track` are not updated from it.
    void post(const QVariantMap &userInfo) { notifications.send(userInfo); }
    // Lets a test see whether the code under test has subscribed or let go again.
    int listeners() const { return notifications.subscriberCount(); }

protected:
    bool answers(const QString &member) const { return running && !unanswered.contains(member); }
    template <class T>
    std::optional<T> read(const QString &member, const std::optional<T> &value) const
    {
        return answers(member) ? value : std::nullopt;
    }
    bool take(const QString &member, const QString &command)
    {
        // A refused command leaves no entry, so `commands` lists only those that were taken.
        if (!answers(member))
            return false;
        commands << command;
        return true;
    }
    std::optional<Track> readTrack() const
    {
        // Counted before the check, so reads that give none count too.
        ++trackReads;
        return read(QStringLiteral("currentTrack"), track);
    }

    Channel<QVariantMap> notifications;
};

class FakeSpotifyApplication final : public SpotifyApplication, public FakeScriptablePlayer<SpotifyTrack> {
public:
    bool isRunning() const override { return running; }
    std::optional<SpotifyTrack> currentTrack() const override { return readTrack(); }
    std::optional<double> playerPosition() const override { return read("playerPosition", position); }
    std::optional<bool> shufflingEnabled() const override { return read("shufflingEnabled", shuffle); }
    std::optional<quint32> playerState() const override { return read("playerState", state); }
    bool setPlayerPosition(double s) override
    {
        // QString::number keeps six significant digits: 12.5 is recorded as "12.5", but 1234.5678
        // as "1234.57".
        return take("setPlayerPosition", "setPlayerPosition " + QString::number(s));
    }
    bool setRepeating(bool r) override { return take("setRepeating", r ? "setRepeating true" : "setRepeating false"); }
    bool previousTrack() override { return take("previousTrack", "previousTrack"); }
    bool nextTrack() override { return take("nextTrack", "nextTrack"); }
    bool playpause() override { return take("playpause", "playpause"); }
    Stream<QVariantMap> playbackStateChanged() const override { return notifications.stream(); }
};

class FakeMusicApplication final : public MusicApplication, public FakeScriptablePlayer<MusicTrack> {
public:
    bool isRunning() const override { return running; }
    std::optional<MusicTrack> currentTrack() const override { return readTrack(); }
    std::optional<double> playerPosition() const override { return read("playerPosition", position); }
    std::optional<bool> shuffleEnabled() const override { return read("shuffleEnabled", shuffle); }
    std::optional<quint32> playerState() const override { return read("playerState", state); }
    bool setPlayerPosition(double s) override
    {
        return take("setPlayerPosition", "setPlayerPosition " + QString::number(s));
    }
    // Recorded as the code's four letters, for example "setSongRepeat kAll", so that expectations
    // stay readable.
    bool setSongRepeat(quint32 code) override { return take("setSongRepeat", "setSongRepeat " + codeText(code)); }
    bool previousTrack() override { return take("previousTrack", "previousTrack"); }
    bool nextTrack() override { return take("nextTrack", "nextTrack"); }
    bool playpause() override { return take("playpause", "playpause"); }
    Stream<QVariantMap> playerInfoChanged() const override { return notifications.stream(); }

    static QString codeText(quint32 code)
    {
        // Reverses fourCharCode: each shift brings one byte to the bottom, highest first, and the
        // cast to char drops the rest.
        return QString(QChar(char(code >> 24))) + QChar(char(code >> 16)) + QChar(char(code >> 8)) + QChar(char(code));
    }
};

} // namespace orvane
