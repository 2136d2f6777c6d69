#pragma once

#include "Loggable/Loggable.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

struct wl_display;
struct wl_registry;
struct zwlr_foreign_toplevel_handle_v1;
struct zwlr_foreign_toplevel_manager_v1;

class QSocketNotifier;

namespace orvane {

// Every client's toplevel windows as the compositor tells a taskbar about
// them (the wlr foreign-toplevel-management protocol, which wlroots
// compositors such as sway, Hyprland, river and labwc offer): which one is
// activated, and the app id it gave itself. On a Wayland connection of its
// own, read on the Qt event loop of the thread that made it.
//
// A compositor without the protocol (GNOME's, KDE Plasma's) is reported by
// isOffered() and logged once; nothing else happens then.
class ForeignToplevels : public QObject, public Loggable<ForeignToplevels> {
    Q_OBJECT
public:
    // socket: as WAYLAND_DISPLAY; empty: the session's.
    explicit ForeignToplevels(const QString &socket = {}, QObject *parent = nullptr);
    ~ForeignToplevels() override;

    bool isOffered() const { return m_manager != nullptr; }
    // Empty when offered; else why not.
    QString problem() const { return m_problem; }

    // The app id of the activated toplevel, once the compositor has told
    // everything up to now; none when no toplevel is activated. An app id
    // may be empty (its client set none); it is cut to 255 characters.
    std::optional<QString> activatedAppId();

    struct Toplevel;

Q_SIGNALS:
    // The activated toplevel changed (none: no toplevel is activated).
    void activatedChanged(const std::optional<QString> &appId);

private:
    void readEvents();
    void fail(const QString &why);
    void applied(Toplevel &toplevel);
    void closed(Toplevel &toplevel);
    std::optional<QString> currentlyActivated() const;

    friend struct ForeignToplevelsListeners;

    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    zwlr_foreign_toplevel_manager_v1 *m_manager = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    QString m_problem;
    std::vector<std::unique_ptr<Toplevel>> m_toplevels;
    // The toplevel activated last, while it stays so.
    Toplevel *m_activated = nullptr;
};

} // namespace orvane
