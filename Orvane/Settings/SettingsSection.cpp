/*
 * Holds what the settings sidebar needs to know about each section: title, symbol, tile colour and
 * the HUD edited with it. The first three come from one table indexed by the section's raw value,
 * and sidebarTile() combines them into an icon. Raw numbers from storage pass through
 * settingsSectionFromRaw() before they become a section.
 */
#include "Orvane/Settings/SettingsSection.h"

#include "Platform/Symbols/SymbolCatalogue.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orvane {

namespace {
struct SectionFacts {
    const char *title;
    const char *symbol;
    QColor tile;
};

// The rows must stay in the order of the enum's raw values, as the number is the index: notch is 6
// and finds the seventh row. at() throws for a value beyond the table instead of reading past it.
const SectionFacts &facts(SettingsSection section)
{
    static const std::array<SectionFacts, 9> table = {{
        {QT_TRANSLATE_NOOP("Orvane", "General"), "gear", QColor(0x8e, 0x8e, 0x93)},
        {QT_TRANSLATE_NOOP("Orvane", "Audio"), "speaker.wave.3", QColor(0x00, 0x7a, 0xff)},
        {QT_TRANSLATE_NOOP("Orvane", "Brightness"), "sun.max", QColor(0xff, 0x95, 0x00)},
        {QT_TRANSLATE_NOOP("Orvane", "Keyboard Brightness"), "keyboard", QColor(0xaf, 0x52, 0xde)},
        {QT_TRANSLATE_NOOP("Orvane", "Now Playing"), "music.note", QColor(0xff, 0x3b, 0x30)},
        {QT_TRANSLATE_NOOP("Orvane", "Style"), "paintpalette", QColor(0x30, 0xb0, 0xc7)},
        {QT_TRANSLATE_NOOP("Orvane", "Notch"), "display", QColor(0x00, 0x00, 0x00)},
        {QT_TRANSLATE_NOOP("Orvane", "Advanced"), "gearshape.2", QColor(0x8e, 0x8e, 0x93)},
        {QT_TRANSLATE_NOOP("Orvane", "About"), "info", QColor(0x8e, 0x8e, 0x93)},
    }};
    return table.at(std::size_t(section));
}
} // namespace

std::optional<SettingsSection> settingsSectionFromRaw(qint64 raw)
{
    // 8 is the last section's raw value; a new section needs this limit, the table and
    // allSettingsSections extended together.
    if (raw < 0 || raw > 8)
        return std::nullopt;
    return SettingsSection(raw);
}

QString title(SettingsSection section)
{
    return QCoreApplication::translate("Orvane", facts(section).title);
}

QString iconSymbol(SettingsSection section)
{
    return QString::fromLatin1(facts(section).symbol);
}

QColor tileColor(SettingsSection section)
{
    return facts(section).tile;
}

// Paints a 40-pixel pixmap addressed as 20 points, with the gradient first and the white symbol or
// letter on top.
QIcon sidebarTile(SettingsSection section)
{
    constexpr int side = 20;
    constexpr int scale = 2; // sharp on doubled screens too
    QPixmap tile(side * scale, side * scale);
    // Has to come before the painter is made, so that the drawing below is measured in points.
    tile.setDevicePixelRatio(scale);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base = tileColor(section);
    QLinearGradient ground(0, 0, 0, side);
    // A quarter brighter at the top, fading to the plain colour. Black has no brightness to scale,
    // so the notch tile stays evenly black.
    ground.setColorAt(0, base.lighter(125));
    ground.setColorAt(1, base);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, side, side), 6, 6);
    p.fillPath(shape, ground);
    // The symbol in white, 4 points in from every side.
    const QIcon symbol = SymbolCatalogue::shared().image(iconSymbol(section));
    if (!symbol.isNull()) {
        // Asks for 12 points at double density, which is up to 24 pixels a side.
        QPixmap glyph = symbol.pixmap(QSize(side - 8, side - 8), scale);
        QPainter tint(&glyph);
        // Only the colour is replaced; the symbol's alpha, and with it its shape, stays.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(glyph.rect(), Qt::white);
        // The glyph must have no active painter when it is drawn onto the tile.
        tint.end();
        p.drawPixmap(QPointF(4, 4), glyph);
    } else {
        // No icon theme has the symbol: the title's first letter stands in.
        p.setPen(Qt::white);
        QFont font = p.font();
        font.setPixelSize(12);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, title(section).left(1));
    }
    return QIcon(tile);
}

std::optional<HUDKind> editedHUD(SettingsSection section)
{
    // Lists every section without a default, so a compiler that checks enum switches can point out
    // a new one. The return after it covers numbers that are no section.
    switch (section) {
    case SettingsSection::audio: return HUDKind::volume;
    case SettingsSection::brightness: return HUDKind::brightness;
    case SettingsSection::keyboardBrightness: return HUDKind::keyboardBrightness;
    case SettingsSection::nowPlaying: return HUDKind::nowPlaying;
    case SettingsSection::notch: return HUDKind::notch;
    case SettingsSection::general:
    case SettingsSection::style:
    case SettingsSection::advanced:
    case SettingsSection::about: return std::nullopt;
    }
    return std::nullopt;
}

} // namespace orvane
