#pragma once

#include "Async/Clock.h"
#include "Platform/MediaRemote/MediaRemoteFramework.h"

#include <QVariant>

#include <vector>

namespace orvane {

// The now-playing service in memory, for tests: it answers queries with what
// the test set, on the clock's next turn (a zero delay, so a manual clock
// answers at its next advance), posts the notifications the test asks for,
// and records commands and queries.
class FakeMediaRemote : public MediaRemoteFramework {
public:
    explicit FakeMediaRemote(Clock &clock = Clock::main()) : m_clock(clock) {}

    // What the queries answer.
    std::optional<QVariantMap> info;
    std::optional<MediaRemoteClientObject> client;
    bool playing = false;
    std::optional<MediaRemotePlaybackQueue> queue;

    struct Call {
        QString name; // "sendCommand", "setElapsedTime", "setRepeatMode"
        QVariant argument;
        bool operator==(const Call &) const = default;
    };
    std::vector<Call> calls;
    int infoQueries = 0;
    int registrations = 0;

    // Posts the notifications (only while registered, as the service does).
    void postInfoDidChange(const QVariantMap &userInfo);
    void postIsPlayingDidChange(const QVariantMap &userInfo);
    // User info naming a client (as the service posts it).
    static QVariantMap userInfoFor(const MediaRemoteClientObject &client);

    // The artwork queue entry: whether artwork is announced.
    static MediaRemotePlaybackQueue queueAnnouncingArtwork(bool available);

    void registerForNowPlayingNotifications() override { ++registrations; }
    void unregisterForNowPlayingNotifications() override { --registrations; }
    Stream<QVariantMap> nowPlayingInfoDidChange() const override { return m_info.stream(); }
    Stream<QVariantMap> nowPlayingApplicationIsPlayingDidChange() const override { return m_playState.stream(); }
    void sendCommand(int command) override { calls.push_back({"sendCommand", command}); }
    void setElapsedTime(double seconds) override { calls.push_back({"setElapsedTime", seconds}); }
    void setRepeatMode(int repeatNumber) override { calls.push_back({"setRepeatMode", repeatNumber}); }
    void getNowPlayingInfo(std::function<void(std::optional<QVariantMap>)> completion) override;
    void getNowPlayingClient(std::function<void(std::optional<MediaRemoteClientObject>)> completion) override;
    void getNowPlayingApplicationIsPlaying(std::function<void(bool)> completion) override;
    void requestNowPlayingPlaybackQueue(std::function<void(std::optional<MediaRemotePlaybackQueue>)> completion) override;

private:
    template <class T>
    void answer(std::function<void(T)> completion, T value)
    {
        m_clock.schedule(Duration::zero(), [completion, value] { completion(value); });
    }

    Clock &m_clock;
    Channel<QVariantMap> m_info;
    Channel<QVariantMap> m_playState;
};

} // namespace orvane
