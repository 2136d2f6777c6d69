#pragma once

#include "Loggable/FileLogSink.h"
#include "TestSupport/TestSupport.h"
#include "XcbReply.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegion>
#include <QRegularExpression>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>

namespace orvane::test {

// Another X client that looks at Orvane's windows, as a user's eyes would:
// which HUD shows where, and the screen's pixels.
class X11Observer {
public:
    X11Observer() : c(xcb_connect(nullptr, nullptr)) {}
    ~X11Observer() { xcb_disconnect(c); }
    X11Observer(const X11Observer &) = delete;
    X11Observer &operator=(const X11Observer &) = delete;

    bool ok() const { return !xcb_connection_has_error(c); }
    xcb_screen_t *screen() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data; }

    // The shape of the first viewable override-redirect window that covers
    // the screen's width (a HUD window), in root coordinates; empty when
    // none shows.
    QRegion visibleHUD() const { return visibleShape(visibleHUDWindow()); }
    // That window's frame in root coordinates; empty when none shows.
    QRect visibleHUDFrame() const
    {
        const xcb_window_t w = visibleHUDWindow();
        Reply geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
        return w != XCB_NONE && geometry ? QRect(geometry->x, geometry->y, geometry->width, geometry->height) : QRect();
    }

    bool shaped(xcb_window_t w) const
    {
        Reply extents(xcb_shape_query_extents_reply(c, xcb_shape_query_extents(c, w), nullptr));
        return extents && extents->bounding_shaped;
    }

    // Out of the way: a pointer resting on the HUD would keep it up.
    void movePointerTo(int x, int y) const
    {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen()->root, qint16(x), qint16(y), 0);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    bool compositorRuns() const
    {
        static const char name[] = "_NET_WM_CM_S0";
        Reply atom(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr));
        Reply owner(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom ? atom->atom : XCB_NONE), nullptr));
        return owner && owner->owner != XCB_NONE;
    }

    // The area's picture once two grabs in a row are the same and ready
    // says it is the one awaited (an animation has settled); else the last
    // grab (null without one), not still.
    struct Picture {
        QImage image;
        bool still = false;
    };
    Picture stillPicture(const QRect &area, const std::function<bool(const QImage &)> &ready, int timeoutMs) const
    {
        Picture p;
        p.still = waitUntil(
            [&] {
                const QImage previous = std::exchange(p.image, grab(area));
                return !p.image.isNull() && p.image == previous && ready(p.image);
            },
            timeoutMs);
        return p;
    }

    QImage grab(const QRect &area) const
    {
        Reply image(xcb_get_image_reply(c,
                                        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen()->root, area.x(), area.y(),
                                                      area.width(), area.height(), ~0u),
                                        nullptr));
        if (!image || image->depth != 24)
            return {};
        const QImage view(xcb_get_image_data(image.p), area.width(), area.height(), area.width() * 4, QImage::Format_RGB32);
        return view.copy();
    }

private:
    xcb_window_t visibleHUDWindow() const
    {
        Reply tree(xcb_query_tree_reply(c, xcb_query_tree(c, screen()->root), nullptr));
        if (!tree)
            return XCB_NONE;
        const xcb_window_t *children = xcb_query_tree_children(tree.p);
        for (int i = 0; i < xcb_query_tree_children_length(tree.p); ++i)
            if (!visibleShape(children[i]).isEmpty())
                return children[i];
        return XCB_NONE;
    }
    QRegion visibleShape(xcb_window_t w) const
    {
        if (w == XCB_NONE)
            return {};
        Reply attrs(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
        Reply geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
        if (!attrs || !geometry || !attrs->override_redirect || attrs->map_state != XCB_MAP_STATE_VIEWABLE || !shaped(w))
            return {};
        Reply rects(xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, w, XCB_SHAPE_SK_BOUNDING), nullptr));
        if (!rects)
            return {};
        QRegion shape;
        const xcb_rectangle_t *r = xcb_shape_get_rectangles_rectangles(rects.p);
        for (int k = 0; k < xcb_shape_get_rectangles_rectangles_length(rects.p); ++k)
            shape += QRect(r[k].x, r[k].y, r[k].width, r[k].height);
        shape &= QRect(0, 0, geometry->width, geometry->height);
        return shape.translated(geometry->x, geometry->y);
    }

    xcb_connection_t *c;
};

// The default sink's volume as pactl reports it, in percent.
inline std::optional<int> sinkVolumePercent()
{
    QProcess pactl;
    pactl.start("pactl", {"get-sink-volume", "@DEFAULT_SINK@"});
    if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
        return std::nullopt;
    const auto m = QRegularExpression("(\\d+)%").match(QString::fromUtf8(pactl.readAllStandardOutput()));
    return m.hasMatch() ? std::optional<int>(m.captured(1).toInt()) : std::nullopt;
}

// Whether the app logged a message starting with message in its log folder.
inline bool logged(const QString &folder, const QString &message)
{
    for (const auto &e : FileLogSink::readEntries(folder))
        if (e.message.startsWith(message))
            return true;
    return false;
}

// A home for the app under test: its runtime folder (0700) and, when given,
// its settings file, there before it starts.
inline void prepareAppHome(const QString &home, const QByteArray &settings)
{
    QDir().mkpath(home + "/runtime");
    QFile::setPermissions(home + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (settings.isEmpty())
        return;
    QDir().mkpath(home + "/config/Orvane");
    QFile file(home + "/config/Orvane/com.plovix.Orvane.json");
    if (file.open(QIODevice::WriteOnly))
        file.write(settings);
}

// The environment of an app under test whose homes are in home.
inline QProcessEnvironment appEnvironment(const QString &home)
{
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_STATE_HOME", home + "/state");
    env.insert("XDG_RUNTIME_DIR", home + "/runtime");
    return env;
}

// Waits, while process runs, until done holds, looking every pollMs.
inline bool waitWhileRunning(QProcess &process, const std::function<bool()> &done, int timeoutMs, int pollMs = 50)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
        if (done())
            return true;
        process.waitForFinished(pollMs);
    }
    return false;
}

} // namespace orvane::test
