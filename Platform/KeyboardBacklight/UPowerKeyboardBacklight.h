#pragma once

#include "Loggable/Loggable.h"
#include "Platform/KeyboardBacklight/KeyboardBacklight.h"

#include <QDBusConnection>
#include <QObject>

#include <memory>

namespace orvane {

// UPower's keyboard backlight (org.freedesktop.UPower.KbdBacklight on the
// system bus). The level is read once, then followed through
// BrightnessChanged, so reads never wait on the bus. Writes are sent without
// waiting; while any is on its way, UPower's reports (our own writes coming
// back) are not taken over. A failed write is logged once and the level
// read again.
class UPowerKeyboardBacklight final : public QObject, public KeyboardBacklight, public Loggable<UPowerKeyboardBacklight> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("KeyboardBacklight"); }

    // None when UPower is not there or has no keyboard backlight.
    static std::unique_ptr<UPowerKeyboardBacklight> connect(QDBusConnection bus = QDBusConnection::systemBus());

    int rawLevel() const override { return m_raw; }
    int maxLevel() const override { return m_max; }
    Stream<float> changes() const override { return m_changes.stream(); }
    int writesInFlight() const { return m_writesInFlight; }

protected:
    void writeRaw(int raw) override;

private Q_SLOTS:
    void onBrightnessChanged(int raw);

private:
    UPowerKeyboardBacklight(QDBusConnection bus, int max);
    QDBusMessage call(const QString &method, const QVariantList &arguments = {}) const;
    void writeDone(bool ok, const QString &error);
    void take(int raw);

    QDBusConnection m_bus;
    int m_max = 0;
    int m_raw = 0;
    int m_writesInFlight = 0;
    bool m_loggedWriteFailure = false;
    Channel<float> m_changes;
};

} // namespace orvane
