#pragma once

#include <QIcon>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;

namespace orvane {

// Named symbols ("sun.max", "speaker.3", …) as icons. A name is looked up in
// a fixed table only, so names that come from outside never reach the icon
// theme lookup.
class SymbolCatalogue {
public:
    virtual ~SymbolCatalogue() = default;

    // The icon of a symbol; a null icon for a name nobody can draw.
    virtual QIcon image(const QString &symbolName) const = 0;

    static const SymbolCatalogue &shared();
    // Tests install a catalogue of their own; nullptr restores the desktop's.
    static void setShared(const SymbolCatalogue *catalogue);
};

namespace Symbols {
// The freedesktop icon names for a symbol, best first; empty for a name the
// table does not hold.
QStringList iconThemeNames(const QString &symbolName);

using Drawing = std::function<void(QPainter &painter, const QRectF &rect, const QColor &color)>;
// A symbol we paint ourselves when the icon theme has none of its names.
void registerDrawing(const QString &symbolName, Drawing drawing);
bool hasDrawing(const QString &symbolName);
// A picture of our own, compiled in, for the symbols the windows show: what
// stands in when neither the icon theme nor a drawing has the symbol.
bool hasPicture(const QString &symbolName);
// An icon that paints the drawing (else the picture) in the palette's text
// colour.
QIcon drawnIcon(const QString &symbolName);
} // namespace Symbols

// The desktop's icon theme, then our own drawings, then our own pictures.
class IconThemeSymbolCatalogue final : public SymbolCatalogue {
public:
    QIcon image(const QString &symbolName) const override;
};

} // namespace orvane
