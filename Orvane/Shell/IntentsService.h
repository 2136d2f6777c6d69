#pragma once

#include "Loggable/Loggable.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

namespace orvane {

// The app's actions and its Focus filter as methods of one D-Bus interface,
// "com.plovix.Orvane.Intents" at "/com/plovix/Orvane", under the bus name
// "com.plovix.Orvane". Every method acts on the main thread and answers at
// once; none opens a window.
class IntentsService : public QObject, protected QDBusContext, public Loggable<IntentsService> {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.plovix.Orvane.Intents")
public:
    static constexpr const char *serviceName = "com.plovix.Orvane";
    static constexpr const char *objectPath = "/com/plovix/Orvane";
    static constexpr const char *interfaceName = "com.plovix.Orvane.Intents";

    explicit IntentsService(QDBusConnection bus, QObject *parent = nullptr);
    ~IntentsService() override;

    // Registers the object and takes the bus name; false (logged) when the
    // bus refuses either.
    bool offer();
    // Offers them on a new connection to the session bus (the old one went away).
    bool offerOn(QDBusConnection bus);

public Q_SLOTS:
    void EnableAudio(bool enabled);
    void EnableBrightness(bool enabled);
    void EnableKeyboardBrightness(bool enabled);
    void EnableNowPlaying(bool enabled);
    void ShowNowPlaying();
    // A number and its unit ("h", "min", "s", "ms", "us", "ns", "ps"); a
    // span that cannot be made shows the HUD without a duration.
    void ShowNowPlayingFor(double value, const QString &unit);
    // A name longer than any mode's is refused with InvalidArgs.
    void SetAudioEventControllerMode(const QString &mode);
    void SetBrightnessEventControllerMode(const QString &mode);
    QStringList EventControllerModes();
    // Performs the Focus filter; answers with its subtitle.
    QString PerformFocusFilter(bool showNowPlaying, bool showVolume, bool showBrightness, bool showKeyboardBrightness);

private:
    void refuseModeName(const QString &mode);

    QDBusConnection m_bus;
    bool m_offered = false;
};

} // namespace orvane
