#pragma once

#include "Async/Stream.h"
#include "Async/Subscription.h"
#include "Loggable/Loggable.h"
#include "Platform/Settings/Key.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRect>

#include <vector>

namespace orvane {

// No Linux screen has a notch to point at, so each screen's virtual notch
// takes the pointer in a small zone of the nominal notch's size at its top
// centre. In desktop pixels (y down).
inline const QSize nominalNotchSize{185, 12};
QRect notchHotZone(const QRect &desktopScreen);
// A zone per screen while the hover or the click setting is on; none while
// both are off, so that nothing takes a click from the window beneath.
QList<QRect> notchHotZones(const QList<QRect> &desktopScreens, bool showOnHover, bool showOnClick);

// The clicks the zones took, at the pointer in global frame coordinates (y up).
Stream<QPointF> notchZoneClicks();

// The zones on the X server: input-only, override-redirect windows that draw
// nothing. The pointer entering one posts "mouseInsideNotch"; a left click in
// one is a notch click. They follow the hover setting, the given click
// setting and the screens.
class NotchHotZones : public QObject, public QAbstractNativeEventFilter, public Loggable<NotchHotZones> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("Notch"); }

    explicit NotchHotZones(const Key<bool> &showOnClick, QObject *parent = nullptr);
    ~NotchHotZones() override;

    QList<QRect> zones() const { return m_zones; }
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void update();
    void setZones(const QList<QRect> &zones);
    bool isZone(quint32 window) const;

    bool m_showOnHover = false;
    bool m_showOnClick = false;
    QList<QRect> m_zones;
    std::vector<quint32> m_windows;
    std::vector<Subscription> m_subscriptions;
};

} // namespace orvane
