#pragma once

#include "Platform/KeySource/PortalKeySource.h"
#include "TestSupport/DBusMock.h"

#include <QDBusArgument>
#include <QDBusObjectPath>

#include <memory>
#include <utility>
#include <vector>

namespace orvane::test {

// The desktop portal's GlobalShortcuts interface on a private bus:
// python3-dbusmock with our template (global_shortcuts_portal.py), which
// binds every session's shortcuts at once, or, with refuse, answers as a
// portal whose user cancelled its dialog.
class GlobalShortcutsPortalMock {
public:
    explicit GlobalShortcutsPortalMock(PrivateBus &bus, bool refuse = false)
    {
        QStringList arguments{QStringLiteral("--template"), QStringLiteral(ORVANE_PORTAL_TEMPLATE)};
        if (refuse)
            arguments << QStringLiteral("-p") << QStringLiteral(R"({"refuse": true})");
        m_mock = std::make_unique<DBusMock>(bus, QString::fromLatin1(PortalKeySource::portalService),
                                            QString::fromLatin1(PortalKeySource::portalPath), arguments);
    }

    bool isRunning() const { return m_mock->isRunning(); }

    // Each BindShortcuts call so far: its session and its shortcuts' ids.
    std::vector<std::pair<QString, QStringList>> bindCalls()
    {
        std::vector<std::pair<QString, QStringList>> calls;
        const QDBusMessage reply = m_mock->control(QStringLiteral("GetMethodCalls"), {QStringLiteral("BindShortcuts")});
        const QDBusArgument list = reply.arguments().value(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            qulonglong time = 0;
            QVariantList arguments;
            list.beginStructure();
            list >> time >> arguments;
            list.endStructure();
            QStringList ids;
            const QDBusArgument shortcuts = arguments.value(1).value<QDBusArgument>();
            shortcuts.beginArray();
            while (!shortcuts.atEnd()) {
                QString id;
                QVariantMap properties;
                shortcuts.beginStructure();
                shortcuts >> id >> properties;
                shortcuts.endStructure();
                ids << id;
            }
            shortcuts.endArray();
            calls.emplace_back(arguments.value(0).value<QDBusObjectPath>().path(), ids);
        }
        list.endArray();
        return calls;
    }

    // The portal's Activated (down) or Deactivated of a session's shortcut.
    void press(const QString &session, const QString &id, bool down)
    {
        m_mock->emitSignal(QString::fromLatin1(PortalKeySource::portalPath),
                           QString::fromLatin1(PortalKeySource::shortcutsInterface),
                           down ? QStringLiteral("Activated") : QStringLiteral("Deactivated"), QStringLiteral("osta{sv}"),
                           {QVariant::fromValue(QDBusObjectPath(session)), id, qulonglong(1000), QVariantMap()});
    }

private:
    std::unique_ptr<DBusMock> m_mock;
};

} // namespace orvane::test
