/*
 * Draws a view's picture on its X window through RENDER, without Qt's painting. usable() asks the
 * server once for what is needed; draw() then finds the view's Kept entry, uploads the picture if
 * its cache key changed, and composites it with the frame's transform and opacity. The entry also
 * remembers the drawn area, which nativeEventFilter() reads to decide which exposures Qt gets to
 * see. Server objects live in Kept until they are replaced or release() frees them.
 */
#include "Platform/PictureFrames/X11PictureFrames.h"

#include "Platform/Xcb/Xcb.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/render.h>
#include <xcb/xcb.h>

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {
// RENDER's 16.16 fixed point: 1.5 becomes 98304, and 0.8 is rounded to 52429.
xcb_render_fixed_t fixed(double v)
{
    return xcb_render_fixed_t(std::lround(v * 65536.0));
}

// RENDER's transform takes a destination pixel to the source's: the
// inverse of where the picture's pixels land, in its column-vector form.
xcb_render_transform_t renderTransform(const QTransform &toSource)
{
    // Qt computes x' = m11·x + m21·y + dx, so m21, not m12, belongs in the first row. The last row
    // 0, 0, 1 keeps the transform affine.
    return {fixed(toSource.m11()),
            fixed(toSource.m21()),
            fixed(toSource.dx()),
            fixed(toSource.m12()),
            fixed(toSource.m22()),
            fixed(toSource.dy()),
            fixed(0),
            fixed(0),
            fixed(1)};
}

// The channel order of QImage's ARGB32 formats (0xAARRGGBB), so that rows can be sent without
// rearranging.
bool isArgb32(const xcb_render_pictforminfo_t &f)
{
    return f.type == XCB_RENDER_PICT_TYPE_DIRECT && f.depth == 32 && f.direct.alpha_shift == 24
        && f.direct.alpha_mask == 0xff && f.direct.red_shift == 16 && f.direct.red_mask == 0xff
        && f.direct.green_shift == 8 && f.direct.green_mask == 0xff && f.direct.blue_shift == 0
        && f.direct.blue_mask == 0xff;
}
} // namespace

bool X11PictureFrames::usable()
{
    if (m_usable)
        return *m_usable;
    // Set before the checks, so that each early return leaves a remembered "no" and the server
    // isn't asked again for every frame.
    m_usable = false;
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    m_c = x11 ? x11->connection() : nullptr;
    if (!m_c)
        return false;
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(m_c, &xcb_render_id);
    if (!extension || !extension->present)
        return false;
    // Pixels go up as the processor holds them: the server must read them
    // in the same byte order.
    if (xcb_get_setup(m_c)->image_byte_order
        != (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST))
        return false;
    // Transforms came with RENDER 0.6.
    const auto version = Xcb::reply(xcb_render_query_version_reply(m_c, xcb_render_query_version(m_c, 0, 11), nullptr));
    if (!version || (version->major_version == 0 && version->minor_version < 6))
        return false;
    const auto formats = Xcb::reply(xcb_render_query_pict_formats_reply(m_c, xcb_render_query_pict_formats(m_c), nullptr));
    if (!formats)
        return false;
    for (auto it = xcb_render_query_pict_formats_formats_iterator(formats.get()); it.rem; xcb_render_pictforminfo_next(&it))
        if (isArgb32(*it.data)) {
            m_argb32 = it.data->id;
            break;
        }
    // Flattened over all screens and depths, as windowFormat() looks a format up by visual alone.
    for (auto screen = xcb_render_query_pict_formats_screens_iterator(formats.get()); screen.rem;
         xcb_render_pictscreen_next(&screen))
        for (auto depth = xcb_render_pictscreen_depths_iterator(screen.data); depth.rem; xcb_render_pictdepth_next(&depth))
            for (auto visual = xcb_render_pictdepth_visuals_iterator(depth.data); visual.rem;
                 xcb_render_pictvisual_next(&visual))
                m_visualFormats.emplace_back(visual.data->visual, visual.data->format);
    // Events are filtered only once drawing is possible; until then Qt gets them untouched.
    m_usable = m_argb32 != 0;
    if (*m_usable)
        qApp->installNativeEventFilter(this);
    return *m_usable;
}

uint32_t X11PictureFrames::windowFormat(uint32_t window)
{
    for (const auto &[w, format] : m_windowFormats)
        if (w == window)
            return format;
    // Asked once per window: its visual stays what it was made with.
    const auto attributes
        = Xcb::reply(xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr));
    uint32_t format = 0;
    if (attributes)
        for (const auto &[visual, f] : m_visualFormats)
            if (visual == attributes->visual)
                format = f;
    // Drops the oldest entry, so the list never grows past 17. A format of 0 is stored as well,
    // which saves asking again about a window that can't be drawn on.
    if (m_windowFormats.size() > 16)
        m_windowFormats.erase(m_windowFormats.begin());
    m_windowFormats.emplace_back(window, format);
    return format;
}

// The reference points into a vector: it holds only until an entry is added or erased.
X11PictureFrames::Kept &X11PictureFrames::kept(const QWidget &view)
{
    for (Kept &k : m_kept)
        if (k.view == &view)
            return k;
    Kept k;
    k.view = &view;
    m_kept.push_back(k);
    return m_kept.back();
}

void X11PictureFrames::freeKept(Kept &k)
{
    if (k.target)
        xcb_render_free_picture(m_c, k.target);
    if (k.picture)
        xcb_render_free_picture(m_c, k.picture);
    if (k.pixmap)
        xcb_free_pixmap(m_c, k.pixmap);
    // Back to an empty entry for the same view, so no freed id can be used again.
    k = Kept{k.view};
}

void X11PictureFrames::release(const QWidget &view)
{
    const auto it = std::find_if(m_kept.begin(), m_kept.end(), [&](const Kept &k) { return k.view == &view; });
    if (it == m_kept.end())
        return;
    freeKept(*it);
    m_kept.erase(it);
    xcb_flush(m_c);
}

bool X11PictureFrames::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != QByteArrayLiteral("xcb_generic_event_t"))
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit only marks events sent by another client; masked off, those count as exposures
    // too.
    if ((event->response_type & 0x7f) != XCB_EXPOSE)
        return false;
    const auto *expose = reinterpret_cast<const xcb_expose_event_t *>(event);
    if (m_kept.empty())
        return false;
    const QRect exposed(expose->x, expose->y, expose->width, expose->height);
    const bool drawn = std::any_of(m_kept.begin(), m_kept.end(), [&](const Kept &k) {
        return k.window == expose->window && k.drawn.contains(exposed);
    });
    const bool last = expose->count == 0;
    // Take counts 2, 1, 0 with only the first outside the drawn area. The first goes to Qt and
    // sets m_exposurePassed, the second is swallowed, and the last goes to Qt although it is
    // covered, which ends the series there. With all three inside, Qt sees none.
    const bool swallow = drawn && !(last && m_exposurePassed);
    m_exposurePassed = last ? false : (m_exposurePassed || !swallow);
    return swallow;
}

bool X11PictureFrames::upload(Kept &k, const QImage &source, uint32_t window)
{
    // X coordinates are signed 16-bit, and the rows' offsets below are cast to that.
    if (source.isNull() || source.width() > 32767 || source.height() > 32767)
        return false;
    const QImage image = source.format() == QImage::Format_ARGB32_Premultiplied
        ? source
        : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A new picture of the same size overwrites the old pixels in place; only another size needs a
    // new pixmap and picture.
    if (k.size != image.size() || !k.pixmap) {
        if (k.picture)
            xcb_render_free_picture(m_c, k.picture);
        if (k.pixmap)
            xcb_free_pixmap(m_c, k.pixmap);
        k.pixmap = xcb_generate_id(m_c);
        xcb_create_pixmap(m_c, 32, k.pixmap, window, uint16_t(image.width()), uint16_t(image.height()));
        k.picture = xcb_generate_id(m_c);
        xcb_render_create_picture(m_c, k.picture, k.pixmap, m_argb32, 0, nullptr);
        k.size = image.size();
    }
    const xcb_gcontext_t gc = xcb_generate_id(m_c);
    xcb_create_gc(m_c, gc, k.pixmap, 0, nullptr);
    // In bands of rows that fit a request (its header aside).
    const uint32_t maxBytes = xcb_get_maximum_request_length(m_c) * 4 - 64;
    // The limit counts units of four bytes. With 65535 units, maxBytes is 262076, so a picture
    // 1000 pixels wide (4000 bytes a row) goes up in bands of 65 rows.
    const int stride = int(image.bytesPerLine());
    const int rowsPerBand = std::max(1, int(maxBytes / uint32_t(stride)));
    for (int y = 0; y < image.height(); y += rowsPerBand) {
        const int rows = std::min(rowsPerBand, image.height() - y);
        xcb_put_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, k.pixmap, gc, uint16_t(image.width()), uint16_t(rows), 0,
                      int16_t(y), 0, 32, uint32_t(stride * rows), image.constScanLine(y));
    }
    xcb_free_gc(m_c, gc);
    // The caller's key, not the converted image's: draw() compares it with the frame's picture,
    // and a converted copy has a key of its own.
    k.key = source.cacheKey();
    return true;
}

bool X11PictureFrames::draw(const QWidget &view, const PictureFrame &frame, const QRect &area)
{
    if (!frame.picture || !usable())
        return false;
    const QWidget *top = view.window();
    // Tested before winId(), which would otherwise create a native window just to draw on it.
    if (!top || !top->windowHandle() || !top->windowHandle()->handle() || !top->isVisible())
        return false;
    const auto window = uint32_t(top->winId());
    const uint32_t format = windowFormat(window);
    if (!format)
        return false;
    Kept &k = kept(view);
    // The target belongs to one X window. If the view turns up in another, only the target is made
    // anew; the uploaded picture stays.
    if (k.window != window) {
        if (k.target)
            xcb_render_free_picture(m_c, k.target);
        k.target = xcb_generate_id(m_c);
        xcb_render_create_picture(m_c, k.target, window, format, 0, nullptr);
        k.window = window;
    }
    if ((k.key != frame.picture->cacheKey() || !k.picture) && !upload(k, *frame.picture, window))
        return false;

    // The area in the window's device pixels, inside the view.
    const double ratio = view.devicePixelRatioF();
    const QPoint offset = view.mapTo(top, QPoint(0, 0));
    const QTransform toWindow
        = QTransform::fromScale(ratio, ratio) * QTransform::fromTranslate(offset.x() * ratio, offset.y() * ratio);
    // Rounded outwards to whole pixels: at a ratio of 1.5 and no offset, x from 1 to 4 maps to 1.5
    // to 6 and covers pixels 1 to 5.
    const QRect pixels = toWindow.mapRect(QRectF(area & view.rect())).toAlignedRect()
        & toWindow.mapRect(QRectF(view.rect())).toAlignedRect();
    // Stored even when empty, so that exposures are no longer held back for an area this view has
    // stopped drawing.
    k.drawn = pixels;
    if (pixels.isEmpty())
        return true;
    // frame.transform already ends in device pixels, so only the view's offset is scaled by the
    // ratio.
    const QTransform placed = frame.transform * QTransform::fromTranslate(offset.x() * ratio, offset.y() * ratio);
    // A picture scaled to nothing has no inverse to give RENDER, and a fully faded one shows
    // nothing: both just clear the area.
    if (frame.opacity <= 0.0 || !placed.isInvertible()) {
        const xcb_render_color_t clear{0, 0, 0, 0};
        const xcb_rectangle_t r{int16_t(pixels.x()), int16_t(pixels.y()), uint16_t(pixels.width()),
                                uint16_t(pixels.height())};
        xcb_render_fill_rectangles(m_c, XCB_RENDER_PICT_OP_SRC, k.target, clear, 1, &r);
        xcb_flush(m_c);
        return true;
    }
    const xcb_render_transform_t t = renderTransform(placed.inverted());
    // The transform stays with the picture on the server, so it has to be set for each frame.
    xcb_render_set_picture_transform(m_c, k.picture, t);
    xcb_render_picture_t mask = XCB_NONE;
    if (frame.opacity < 1.0) {
        // An opacity of 0.4 gives 26214 of 65535. Full opacity needs no mask.
        const auto alpha = uint16_t(std::lround(std::clamp(frame.opacity, 0.0, 1.0) * 0xffff));
        mask = xcb_generate_id(m_c);
        xcb_render_create_solid_fill(m_c, mask, xcb_render_color_t{alpha, alpha, alpha, alpha});
    }
    // Source: outside the picture nothing (no repeat), so the composite
    // clears what the last frame left around the new one.
    xcb_render_composite(m_c, XCB_RENDER_PICT_OP_SRC, k.picture, mask, k.target, int16_t(pixels.x()),
                         int16_t(pixels.y()), 0, 0, int16_t(pixels.x()), int16_t(pixels.y()), uint16_t(pixels.width()),
                         uint16_t(pixels.height()));
    // The server handles requests in order, so the composite has used the mask by then.
    if (mask)
        xcb_render_free_picture(m_c, mask);
    xcb_flush(m_c);
    return true;
}

void useX11PictureFrames()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // Static, because setPlatform() keeps the bare pointer.
    static X11PictureFrames x11;
    PictureFrames::setPlatform(&x11);
}

} // namespace orvane
