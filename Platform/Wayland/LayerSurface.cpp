/*
 * Puts pictures on an overlay layer surface through buffers in shared memory. show() keeps the
 * picture in m_waiting, and commitWaiting() sends it once the surface is configured, no frame
 * callback is outstanding and a buffer is free; until then a later show() replaces it. The
 * compositor's configure and frame events call commitWaiting() again, so a held picture goes out
 * without the caller's help. A new size, the first included, needs a commit and a configure before
 * its frame. hide(), a change of output and a close by the compositor drop the Surface and its
 * Wayland objects.
 */
#include "Platform/Wayland/LayerSurface.h"

#include "Platform/Wayland/WaylandDisplay.h"

#include "wlr-layer-shell-unstable-v1-client.h"

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace orvane {

namespace {

// One frame's pixels in memory shared with the compositor; busy from its
// commit until the compositor releases it.
struct ShmBuffer {
    wl_buffer *buffer = nullptr;
    uchar *pixels = nullptr;
    size_t bytes = 0;
    QSize size;
    bool busy = false;

    ~ShmBuffer()
    {
        if (buffer)
            wl_buffer_destroy(buffer);
        if (pixels)
            munmap(pixels, bytes);
    }
};

// The compositor has finished reading the pixels, so freeBuffer() may hand the buffer out again.
void bufferReleased(void *data, wl_buffer *)
{
    static_cast<ShmBuffer *>(data)->busy = false;
}

const wl_buffer_listener bufferListener = {bufferReleased};

// A buffer of the size, or null (logged by the caller) when the memory
// cannot be had.
std::unique_ptr<ShmBuffer> makeBuffer(wl_shm *shm, QSize size, QString &error)
{
    auto buffer = std::make_unique<ShmBuffer>();
    buffer->size = size;
    // Four bytes per pixel and no padding: 200×50 gives a stride of 800 and 40000 bytes.
    // commitWaiting() relies on the same row length.
    const int stride = size.width() * 4;
    buffer->bytes = size_t(stride) * size_t(size.height());
    const int fd = memfd_create("orvane-layer-surface", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(buffer->bytes)) < 0) {
        // Read before close(), which could overwrite errno.
        error = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            close(fd);
        return nullptr;
    }
    void *pixels = mmap(nullptr, buffer->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        close(fd);
        return nullptr;
    }
    buffer->pixels = static_cast<uchar *>(pixels);
    wl_shm_pool *pool = wl_shm_create_pool(shm, fd, int32_t(buffer->bytes));
    buffer->buffer = wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(), stride, WL_SHM_FORMAT_ARGB8888);
    // The buffer keeps the pool's memory alive, and libwayland duplicated the descriptor when the
    // request was made, so neither is needed here any longer.
    wl_shm_pool_destroy(pool);
    close(fd);
    // The listener holds the plain address, which stays valid when the unique_ptr moves into the
    // list.
    wl_buffer_add_listener(buffer->buffer, &bufferListener, buffer.get());
    return buffer;
}

// Translates each edge by itself, so a top left corner gives the top and left bits. No edges give
// 0, which the protocol takes as centred.
uint32_t anchorOf(Qt::Edges edges)
{
    uint32_t anchor = 0;
    if (edges & Qt::TopEdge)
        anchor |= ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP;
    if (edges & Qt::BottomEdge)
        anchor |= ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM;
    if (edges & Qt::LeftEdge)
        anchor |= ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT;
    if (edges & Qt::RightEdge)
        anchor |= ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
    return anchor;
}

// Only so many frames may be with the compositor at once.
constexpr size_t mostBuffers = 3;

} // namespace

// The mapped surface: its Wayland objects and where its frames stand.
struct LayerSurface::Surface {
    LayerSurface *owner = nullptr;
    WaylandDisplay *display = nullptr;
    wl_surface *surface = nullptr;
    zwlr_layer_surface_v1 *layer = nullptr;
    wl_callback *frame = nullptr;
    Placement placement;
    QSize size; // on the output
    int scale = 1; // buffer pixels per output pixel
    bool configured = false;
    bool committedPicture = false;
    std::vector<std::unique_ptr<ShmBuffer>> buffers;

    void onConfigure(uint32_t serial);
    void onFrameDone();

    // The layer surface is the role of the wl_surface and has to go before it. The buffers are
    // members, so they are destroyed after this body, when the surface no longer exists.
    ~Surface()
    {
        if (surface)
            display->setPointerHandler(surface, {});
        if (frame)
            wl_callback_destroy(frame);
        if (layer)
            zwlr_layer_surface_v1_destroy(layer);
        if (surface)
            wl_surface_destroy(surface);
    }

    // Sends the whole placement, but as pending state: it takes effect with the next commit, which
    // is left to the caller.
    void place(const Placement &next)
    {
        zwlr_layer_surface_v1_set_anchor(layer, anchorOf(next.anchor));
        zwlr_layer_surface_v1_set_margin(layer, next.margins.top(), next.margins.right(), next.margins.bottom(),
                                         next.margins.left());
        // 0 keeps the surface clear of the areas panels have reserved; -1 ignores those areas.
        zwlr_layer_surface_v1_set_exclusive_zone(layer, next.besidePanels ? 0 : -1);
        // The region starts empty, so without any rectangles the surface takes no pointer input
        // and it goes to what lies below. The surface copies the region, which can be destroyed at
        // once.
        wl_region *input = wl_compositor_create_region(display->compositor());
        for (const QRect &rect : next.inputRegion)
            wl_region_add(input, rect.x(), rect.y(), rect.width(), rect.height());
        wl_surface_set_input_region(surface, input);
        wl_region_destroy(input);
        placement = next;
    }

    // Finds or makes a buffer of exactly this pixel size; null when three are busy or the memory
    // cannot be had. Busy buffers are never touched, since the compositor may still be reading
    // them.
    ShmBuffer *freeBuffer(QSize wanted)
    {
        for (auto &buffer : buffers)
            if (!buffer->busy && buffer->size == wanted)
                return buffer.get();
        // A free one of another size makes room for one of this size.
        for (auto it = buffers.begin(); it != buffers.end(); ++it)
            if (!(*it)->busy) {
                // Erasing invalidates the iterator, hence the break right after.
                buffers.erase(it);
                break;
            }
        if (buffers.size() >= mostBuffers)
            return nullptr;
        QString error;
        auto made = makeBuffer(display->shm(), wanted, error);
        if (!made) {
            owner->logger().error(
                QStringLiteral("No shared memory for a %1×%2 frame: %3").arg(wanted.width()).arg(wanted.height()).arg(error));
            return nullptr;
        }
        buffers.push_back(std::move(made));
        return buffers.back().get();
    }
};

namespace {

// The size the compositor suggests is ignored; the surface keeps the one show() asked for.
void configured(void *data, zwlr_layer_surface_v1 *, uint32_t serial, uint32_t, uint32_t)
{
    static_cast<LayerSurface::Surface *>(data)->onConfigure(serial);
}

void closedByCompositor(void *data, zwlr_layer_surface_v1 *)
{
    // Not from inside the listener, which belongs to the surface it drops.
    QMetaObject::invokeMethod(static_cast<LayerSurface::Surface *>(data)->owner, "dropClosed", Qt::QueuedConnection);
}

const zwlr_layer_surface_v1_listener layerListener = {configured, closedByCompositor};

void frameDone(void *data, wl_callback *, uint32_t)
{
    static_cast<LayerSurface::Surface *>(data)->onFrameDone();
}

const wl_callback_listener frameListener = {frameDone};

} // namespace

void LayerSurface::Surface::onConfigure(uint32_t serial)
{
    // The acknowledgement must come before the commit that answers this configure.
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    configured = true;
    // The acknowledged state applies with the next commit: the waiting
    // picture's, or one of its own.
    if (!owner->commitWaiting())
        wl_surface_commit(surface);
}

void LayerSurface::Surface::onFrameDone()
{
    wl_callback_destroy(frame);
    // Cleared before the signal, so that a slot on presented() finds isReadyForFrame() true and
    // can have its picture committed at once.
    frame = nullptr;
    Q_EMIT owner->presented();
    owner->commitWaiting();
}

LayerSurface::LayerSurface(WaylandDisplay &display, QString nameSpace, QObject *parent)
    : QObject(parent), m_display(display), m_nameSpace(std::move(nameSpace))
{}

LayerSurface::~LayerSurface()
{
    hide();
}

// True means accepted, not yet visible: the picture may still wait for a configure, a frame
// callback or a buffer. False leaves what is already shown as it was.
bool LayerSurface::show(const QImage &picture, const Placement &placement)
{
    if (!m_display.isUsable()) {
        logger().error(QStringLiteral("Not shown: %1").arg(m_display.problem()));
        return false;
    }
    if (picture.isNull())
        return false;
    wl_output *output = m_display.output(placement.output);
    if (!output) {
        logger().error(QStringLiteral("Not shown: no output \"%1\" (the compositor has %2)")
                           .arg(placement.output, m_display.outputNames().join(QStringLiteral(", "))));
        return false;
    }
    // A layer surface is tied to its output when it is created, so another output takes a new
    // surface.
    if (m_surface && m_surface->placement.output != placement.output)
        hide();
    if (!m_surface) {
        m_surface = std::make_unique<Surface>();
        Surface &s = *m_surface;
        s.owner = this;
        s.display = &m_display;
        s.surface = wl_compositor_create_surface(m_display.compositor());
        s.layer = zwlr_layer_shell_v1_get_layer_surface(m_display.layerShell(), s.surface, output,
                                                        ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
                                                        m_nameSpace.toUtf8().constData());
        zwlr_layer_surface_v1_add_listener(s.layer, &layerListener, &s);
        zwlr_layer_surface_v1_set_keyboard_interactivity(s.layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
        s.place(placement);
        if (m_pointerHandler)
            m_display.setPointerHandler(s.surface, m_pointerHandler);
    } else if (!(m_surface->placement == placement)) {
        m_surface->place(placement);
    }
    m_waiting = picture;
    Surface &s = *m_surface;
    // A 400×100 picture with a device pixel ratio of 2 covers 200×50 on the output. The ratio is
    // rounded to a whole number of at least 1, as buffer scales are integers.
    const int scale = std::max(1, qRound(picture.devicePixelRatio()));
    const QSize size = picture.size() / scale;
    // A fresh Surface has an invalid size that no picture matches, so its first show() comes
    // through here. The layer shell demands this initial commit without a buffer.
    if (s.size != size) {
        // A new size waits for the compositor's configure before its frame.
        s.size = size;
        zwlr_layer_surface_v1_set_size(s.layer, uint32_t(s.size.width()), uint32_t(s.size.height()));
        s.configured = false;
        wl_surface_commit(s.surface);
    } else {
        commitWaiting();
    }
    m_display.flush();
    return true;
}

void LayerSurface::hide()
{
    // Dropped even when there is no surface, so an old picture cannot turn up later.
    m_waiting.reset();
    if (!m_surface)
        return;
    m_surface.reset();
    m_display.flush();
}

bool LayerSurface::isShown() const
{
    return m_surface && m_surface->configured && m_surface->committedPicture;
}

// Without a surface the answer is true, since show() can start one; otherwise callers should hold
// back while a frame is outstanding.
bool LayerSurface::isReadyForFrame() const
{
    return !m_surface || (m_surface->configured && !m_surface->frame);
}

// Kept here as well, because show() installs it again on each surface it creates.
void LayerSurface::setPointerHandler(WaylandDisplay::PointerHandler handler)
{
    m_pointerHandler = std::move(handler);
    if (m_surface)
        m_display.setPointerHandler(m_surface->surface, m_pointerHandler);
}

// Sends the waiting picture if it can go now, and returns whether it made a commit; onConfigure()
// makes one itself when it did not. On false the picture, if any, stays in m_waiting for the next
// attempt.
bool LayerSurface::commitWaiting()
{
    if (!m_surface)
        return false;
    Surface &s = *m_surface;
    if (!s.configured || s.frame || !m_waiting)
        return false;
    ShmBuffer *buffer = s.freeBuffer(m_waiting->size());
    if (!buffer)
        return false;
    // Wayland's ARGB buffers expect colour premultiplied with alpha.
    const QImage picture = m_waiting->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_waiting.reset();
    const qsizetype rowBytes = qsizetype(picture.width()) * 4;
    // Copied row by row, so the image's own row length need not match the buffer's.
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(buffer->pixels + y * rowBytes, picture.constScanLine(y), size_t(rowBytes));
    buffer->busy = true;
    const int scale = std::max(1, qRound(picture.devicePixelRatio()));
    // Surfaces bound at a version without this request would raise a protocol error, so there the
    // scale stays 1.
    if (scale != s.scale && wl_surface_get_version(s.surface) >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION) {
        wl_surface_set_buffer_scale(s.surface, scale);
        s.scale = scale;
    }
    wl_surface_attach(s.surface, buffer->buffer, 0, 0);
    // Damage is in surface units, and buffer pixels are never fewer than those, so this covers the
    // whole surface.
    wl_surface_damage(s.surface, 0, 0, picture.width(), picture.height());
    // Must be requested before the commit it reports on. While it is outstanding no other frame is
    // committed, which paces drawing to the compositor.
    s.frame = wl_surface_frame(s.surface);
    wl_callback_add_listener(s.frame, &frameListener, &s);
    wl_surface_commit(s.surface);
    s.committedPicture = true;
    m_display.flush();
    return true;
}

void LayerSurface::dropClosed()
{
    logger().notice(
        QStringLiteral("The compositor closed the surface on %1").arg(m_surface ? m_surface->placement.output : QString()));
    // The surface goes before closed() is emitted, so a slot may call show() and start afresh.
    m_surface.reset();
    m_waiting.reset();
    Q_EMIT closed();
}

} // namespace orvane
