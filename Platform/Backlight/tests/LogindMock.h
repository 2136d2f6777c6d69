#pragma once

#include "TestSupport/DBusMock.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace orvane::test {

// logind's dbusmock template on a private bus, with one active session of
// this user. Its Session.SetBrightness writes the sysfs file as logind does
// (under umockdev, into the test bed that was there when it started);
// refused, the session has none, as when logind refuses.
class LogindMock {
public:
    explicit LogindMock(PrivateBus &bus) : m_bus(bus) {}

    // Starts logind with the session; the reason when it can't.
    QString start(const QString &sessionId, bool setsBrightness = true);
    // The SetBrightness calls the session got, as "subsystem name value".
    QStringList brightnessCalls() const;

private:
    PrivateBus &m_bus;
    QTemporaryDir m_dir;
    std::unique_ptr<DBusMock> m_mock;
};

} // namespace orvane::test
