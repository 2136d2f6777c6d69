/*
 * Turns symbol names into icons. The catalogue tries the desktop theme's names in order and falls
 * back to an icon with a DrawnEngine, which paints a registered drawing or else a compiled-in SVG
 * in the palette's text color. Drawings can be added while the program runs and are looked up at
 * each paint, while the theme names and the set of pictures are filled once, on first use.
 */
#include "Platform/Symbols/SymbolCatalogue.h"

#include "Async/ProcessWide.h"

#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QSet>
#include <QSvgRenderer>

// Stands outside the namespace because Q_INIT_RESOURCE declares a function that has to be a global
// one.
static void registerSymbolPictures()
{
    Q_INIT_RESOURCE(symbols);
}

namespace orvane {

namespace {

// The names of an entry run from the best match to looser ones, and the first that the theme has
// is taken: sun.min asks for the low brightness icon before the plain one.
const QHash<QString, QStringList> &themeNames()
{
    // The HUD glyphs, and the output devices the volume HUD shows.
    static const QHash<QString, QStringList> table = {
        {"speaker.3", {"audio-volume-high-symbolic", "audio-volume-high"}},
        {"speaker.fill", {"audio-volume-high-symbolic", "audio-volume-high"}},
        {"speaker.slash.fill", {"audio-volume-muted-symbolic", "audio-volume-muted"}},
        {"sun.max", {"display-brightness-symbolic", "display-brightness"}},
        {"sun.min", {"display-brightness-low-symbolic", "display-brightness-symbolic", "display-brightness"}},
        {"light.max", {"keyboard-brightness-symbolic", "keyboard-brightness"}},
        {"light.min", {"keyboard-brightness-low-symbolic", "keyboard-brightness-symbolic", "keyboard-brightness"}},
        {"headphones", {"audio-headphones-symbolic", "audio-headphones"}},
        {"display", {"video-display-symbolic", "video-display"}},
        {"airplayaudio", {"network-wireless-symbolic", "network-wireless"}},
        // The settings window: sidebar tiles and page buttons.
        {"gear", {"preferences-system-symbolic", "preferences-system", "emblem-system-symbolic"}},
        {"gearshape.2", {"preferences-other-symbolic", "preferences-other", "applications-system-symbolic"}},
        {"speaker.wave.3", {"audio-volume-high-symbolic", "audio-volume-high"}},
        {"keyboard", {"input-keyboard-symbolic", "input-keyboard"}},
        {"music.note", {"audio-x-generic-symbolic", "audio-x-generic"}},
        {"paintpalette", {"applications-graphics-symbolic", "preferences-desktop-theme", "applications-graphics"}},
        {"info", {"help-about-symbolic", "dialog-information-symbolic", "help-about"}},
        {"play", {"media-playback-start-symbolic", "media-playback-start"}},
        {"trash", {"user-trash-symbolic", "edit-delete-symbolic", "user-trash"}},
        {"plus", {"list-add-symbolic", "list-add"}},
        {"minus", {"list-remove-symbolic", "list-remove"}},
        {"dock.arrow.down.rectangle", {"go-bottom-symbolic", "go-bottom", "go-down-symbolic"}},
        {"hand.raised.fill", {"action-unavailable-symbolic", "process-stop-symbolic", "process-stop"}},
        {"photo.on.rectangle.angled", {"image-x-generic-symbolic", "image-x-generic"}},
        {"volume.1", {"audio-volume-low-symbolic", "audio-volume-low"}},
        {"volume.3", {"audio-volume-high-symbolic", "audio-volume-high"}},
        // The now-playing buttons and badges.
        {"pause", {"media-playback-pause-symbolic", "media-playback-pause"}},
        {"backward", {"media-skip-backward-symbolic", "media-skip-backward"}},
        {"forward", {"media-skip-forward-symbolic", "media-skip-forward"}},
        {"gobackward.15", {"media-seek-backward-symbolic", "media-seek-backward"}},
        {"goforward.15", {"media-seek-forward-symbolic", "media-seek-forward"}},
        {"multiply", {"window-close-symbolic", "window-close"}},
        // Buttons and labels of the windows.
        {"xmark.circle.fill", {"window-close-symbolic", "edit-clear-symbolic", "window-close"}},
        {"arrow.right", {"go-next-symbolic", "go-next"}},
        {"arrow.up.forward.circle", {"go-jump-symbolic", "go-jump"}},
        {"arrow.up.forward.app", {"go-jump-symbolic", "go-jump"}},
        {"safari", {"web-browser-symbolic", "web-browser"}},
        {"info.circle", {"dialog-information-symbolic", "help-about-symbolic", "dialog-information"}},
        {"command", {"preferences-desktop-keyboard-shortcuts-symbolic", "preferences-desktop-keyboard"}},
        {"accessibility", {"preferences-desktop-accessibility-symbolic", "preferences-desktop-accessibility"}},
        {"playpause", {"media-playback-start-symbolic", "media-playback-start"}},
    };
    return table;
}

// The table is made at the first call, so drawings can be registered even while other files'
// static objects are being set up. It has no lock, so registering and painting have to share a
// thread.
QHash<QString, Symbols::Drawing> &drawings()
{
    static QHash<QString, Symbols::Drawing> table;
    return table;
}

const QString picturesFolder = QStringLiteral(":/Orvane/symbols/");

// Our own pictures compiled in, by symbol name: the fixed table a name must
// be in before it becomes a resource path.
const QSet<QString> &pictures()
{
    static const QSet<QString> names = [] {
        // Has to come before the folder is listed. The set is built only once, so an empty listing
        // would last for the whole run.
        registerSymbolPictures();
        QSet<QString> out;
        // chopped(4) takes off ".svg" and leaves other dots alone: "speaker.3.svg" would give
        // "speaker.3".
        for (const QString &file : QDir(picturesFolder).entryList({QStringLiteral("*.svg")}, QDir::Files))
            out.insert(file.chopped(4));
        return out;
    }();
    return names;
}

// The picture in color, fitted into rect keeping its shape; it is drawn in
// black and takes the color as a mask.
void paintPicture(QPainter &painter, const QRectF &rect, const QColor &color, const QString &name)
{
    QSvgRenderer svg(picturesFolder + name + QStringLiteral(".svg"));
    if (!svg.isValid() || rect.isEmpty())
        return;
    // The picture is rendered in device pixels to stay sharp: a rect of 16 by 16 at a ratio of 2
    // gets an image of 32 by 32, which setDevicePixelRatio below brings back to 16 by 16 when it
    // is drawn.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage image((rect.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The block ends this painter before the image is changed and drawn below.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // A picture of 20 by 10 in an image of 32 by 32 becomes 32 by 16, with 8 empty pixels
        // above and below.
        QSizeF fitted = svg.defaultSize().scaled(image.size(), Qt::KeepAspectRatio);
        svg.render(&p,
                   QRectF(QPointF((image.width() - fitted.width()) / 2, (image.height() - fitted.height()) / 2), fitted));
        // Keeps the alpha already in the image and takes the color from the fill. Done straight on
        // the target, it would recolor what had been painted there before, hence the image in
        // between.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    }
    image.setDevicePixelRatio(ratio);
    painter.drawImage(rect.topLeft(), image);
}

// constinit rules out setup at run time, so the holder is ready before any static object's
// constructor could ask for it.
constinit ProcessWide<const SymbolCatalogue> g_shared([]() -> const SymbolCatalogue * {
    static const IconThemeSymbolCatalogue desktop;
    return &desktop;
});

// Paints a symbol by name: our drawing, else our picture, else nothing.
class DrawnEngine final : public QIconEngine {
public:
    explicit DrawnEngine(QString name) : m_name(std::move(name)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // Looked up at paint time and not when the icon is made, so a drawing registered later can
        // still be used by an older icon.
        const auto it = drawings().constFind(m_name);
        if (it == drawings().constEnd() && !pictures().contains(m_name))
            return;
        QColor color = Qt::black;
        // The palette belongs to a QGuiApplication. Without one the symbol stays black.
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            color = QGuiApplication::palette().color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                                                     QPalette::WindowText);
        // A drawing works on the caller's own painter, so its changes to pen, brush or transform
        // are undone afterwards.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (it != drawings().constEnd())
            (*it)(*painter, QRectF(rect), color);
        else
            paintPicture(*painter, QRectF(rect), color, m_name);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // size is in logical pixels: 22 by 22 at a scale of 1.5 allocates 33 by 33, while paint
        // still gets a rect of 22 by 22.
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        // A new pixmap's content is undefined, and paint may return without drawing.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine *clone() const override { return new DrawnEngine(m_name); }
    QString key() const override { return QStringLiteral("orvane.drawn"); }
    QString iconName() override { return m_name; }
    // Tells only whether a name was given. An icon whose name has neither a drawing nor a picture
    // isn't null, yet paints nothing.
    bool isNull() override { return m_name.isEmpty(); }

private:
    QString m_name;
};

} // namespace

const SymbolCatalogue &SymbolCatalogue::shared()
{
    return g_shared.get();
}

void SymbolCatalogue::setShared(const SymbolCatalogue *catalogue)
{
    g_shared.install(catalogue);
}

QStringList Symbols::iconThemeNames(const QString &symbolName)
{
    // A symbol that isn't in the table gives an empty list, so image goes straight on to our own
    // drawings.
    return themeNames().value(symbolName);
}

void Symbols::registerDrawing(const QString &symbolName, Drawing drawing)
{
    // A second drawing under the same name replaces the first.
    drawings().insert(symbolName, std::move(drawing));
}

bool Symbols::hasDrawing(const QString &symbolName)
{
    return drawings().contains(symbolName);
}

bool Symbols::hasPicture(const QString &symbolName)
{
    return pictures().contains(symbolName);
}

QIcon Symbols::drawnIcon(const QString &symbolName)
{
    // The icon takes ownership of the engine.
    return QIcon(new DrawnEngine(symbolName));
}

QIcon IconThemeSymbolCatalogue::image(const QString &symbolName) const
{
    for (const QString &name : Symbols::iconThemeNames(symbolName))
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    if (Symbols::hasDrawing(symbolName) || Symbols::hasPicture(symbolName))
        return Symbols::drawnIcon(symbolName);
    // A null icon lets the caller see that there is nothing to show, which an icon with a
    // DrawnEngine would hide.
    return {};
}

} // namespace orvane
