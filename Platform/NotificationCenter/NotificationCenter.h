#pragma once

#include "Async/Stream.h"

#include <QString>
#include <QVariantMap>

namespace orvane {

struct Notification {
    QString name;
    QVariantMap userInfo;
};

// The app's own notices between its parts, within this process. Posting
// works from any thread; delivery is on the main thread, in posting order.
class NotificationCenter {
public:
    static NotificationCenter &defaultCenter();

    void post(const QString &name, const QVariantMap &userInfo = {});
    // The notices of that name posted from now on.
    Stream<Notification> notifications(const QString &name) const;

    // The default centre's notices of that name, each through transform.
    template <class F>
    static auto stream(const QString &name, F transform)
    {
        return defaultCenter().notifications(name).map(std::move(transform));
    }

private:
    Channel<Notification> m_channel;
};

} // namespace orvane
