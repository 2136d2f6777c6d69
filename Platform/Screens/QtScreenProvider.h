#pragma once

#include "Platform/Screens/ScreenProvider.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QScreen;
struct xcb_connection_t;

namespace orvane {

// The desktop's screens through Qt. Needs a QGuiApplication.
class QtScreenProvider final : public QObject, public ScreenProvider {
    Q_OBJECT
public:
    QtScreenProvider();

    QList<ScreenInfo> screens() const override;
    std::optional<ScreenInfo> mainScreen() const override;
    QPointF mouseLocation() const override;
    bool isBuiltin(DisplayID display) const override;
    Stream<DisplayReconfiguration> reconfigurations() const override { return m_changes.stream(); }
    QRectF desktopRect(const QRectF &frame) const override;

    static DisplayID displayID(const QScreen *screen);

private:
    void watch(QScreen *screen);
    ScreenInfo info(const QScreen *screen) const;
    QScreen *activeWindowScreen() const;
    uint32_t activeWindowAtom(xcb_connection_t *connection) const;

    // Ids as they were when each screen came, so its removal names the same.
    QHash<const QScreen *, DisplayID> m_ids;
    QHash<const QScreen *, QRectF> m_geometry;
    Channel<DisplayReconfiguration> m_changes;
    mutable xcb_connection_t *m_atomConnection = nullptr;
    mutable uint32_t m_activeWindowAtom = 0;
};

} // namespace orvane
