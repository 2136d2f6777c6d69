#include "TestSupport/TestSupport.h"

#include "Platform/Settings/SettingsDomain.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

namespace orvane::test {

bool waitUntil(const std::function<bool()> &pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // As a running event loop would: objects let go with deleteLater go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

void drainEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TempConfigHome::TempConfigHome() : m_oldConfigHome(qgetenv("XDG_CONFIG_HOME"))
{
    qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
    SettingsStore::setDirectory(m_dir.path() + "/Orvane");
}

TempConfigHome::~TempConfigHome()
{
    qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
    SettingsStore::setDirectory(QString::fromUtf8(m_oldConfigHome) + "/Orvane");
}

void initTestEnvironment()
{
    // Tests never read or write the user's own settings or logs.
    static QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_STATE_HOME", (home.path() + "/state").toUtf8());
    SettingsStore::setDirectory(home.path() + "/config/Orvane");
    // Nor the desktop's own settings (its media keys, its pop-up): a test
    // that means a desktop names it itself.
    qunsetenv("XDG_CURRENT_DESKTOP");
}

QString TempConfigHome::settingsFile(const QString &domain) const
{
    return m_dir.path() + "/Orvane/" + domain + ".json";
}

} // namespace orvane::test
