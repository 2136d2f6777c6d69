#pragma once

#include "Helpers/tests/HUDTestHost.h"
#include "TestSupport/TestSupport.h"

#include <QColor>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QString>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvane::test {

// Pictures of theme views: contact sheets, palettes and pixel probes.

// Pictures of a view laid out in a grid, each with its caption: one PNG that
// shows a theme in every state a test drew it in.
class ContactSheet {
public:
    explicit ContactSheet(int columns) : m_columns(columns) {}

    void add(const QImage &picture, const QString &caption) { m_tiles.push_back({picture, caption}); }

    QImage image() const
    {
        if (m_tiles.empty())
            return {};
        const QSize tile = m_tiles.front().picture.size();
        constexpr int captionHeight = 28;
        const int rows = (int(m_tiles.size()) + m_columns - 1) / m_columns;
        QImage sheet(m_columns * tile.width(), rows * (tile.height() + captionHeight), QImage::Format_ARGB32_Premultiplied);
        sheet.fill(QColor(32, 32, 36));
        QPainter p(&sheet);
        QFont font;
        font.setPixelSize(16);
        p.setFont(font);
        p.setPen(QColor(230, 230, 230));
        for (size_t i = 0; i < m_tiles.size(); ++i) {
            const int x = int(i % m_columns) * tile.width(), y = int(i / m_columns) * (tile.height() + captionHeight);
            QImage picture = m_tiles[i].picture;
            picture.setDevicePixelRatio(1);
            p.drawImage(QPoint(x, y), picture);
            p.drawText(QRect(x + 6, y + tile.height(), tile.width() - 12, captionHeight), Qt::AlignVCenter,
                       m_tiles[i].caption);
        }
        return sheet;
    }
    bool save(const QString &path) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        return image().save(path, "PNG");
    }

private:
    struct Tile {
        QImage picture;
        QString caption;
    };
    int m_columns;
    std::vector<Tile> m_tiles;
};

// A palette whose window colour is dark (the dark colour scheme) with white text.
inline QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(30, 30, 32));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(0, 122, 255));
    return p;
}
inline QPalette lightPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(236, 236, 236));
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0, 122, 255));
    return p;
}

// A pixel of a picture rendered from a view, by the view's coordinates.
inline QColor pixelAt(const QImage &img, QPointF p)
{
    const double s = img.devicePixelRatio();
    return img.pixelColor(int(std::floor(p.x() * s)), int(std::floor(p.y() * s)));
}

// The lightness of the lightest pixel in a rectangle of the view.
inline int lightestIn(const QImage &img, const QRectF &r)
{
    const double s = img.devicePixelRatio();
    int best = 0;
    for (int y = int(r.top() * s); y <= int(r.bottom() * s); ++y)
        for (int x = int(r.left() * s); x <= int(r.right() * s); ++x)
            if (img.rect().contains(x, y))
                best = std::max(best, QColor(img.pixel(x, y)).lightness());
    return best;
}

inline int colourDistance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

inline const char *kindName(BarHUDKind kind)
{
    switch (kind) {
    case BarHUDKind::volume: return "volume";
    case BarHUDKind::brightness: return "brightness";
    case BarHUDKind::keyboardBrightness: return "keyboard";
    }
    return "";
}

// Shows a view on the X server at a position, driven by host, at value 0.5
// with its HUD up; the pointer is put out of the way first, so that only a
// test's own moves hover. False when the window did not come up.
inline bool showForEvents(ThemeWidget &view, HUDTestHost &host, Alignment position, QSize size)
{
    const QPoint away = QGuiApplication::primaryScreen()->geometry().bottomRight() - QPoint(2, 2);
    QCursor::setPos(away);
    if (!waitUntil([&] { return QCursor::pos() == away; }, 3000))
        return false;
    host.env.displayAlignment = position;
    host.view = &view;
    view.resize(size);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return false;
    host.model.setValue(0.5f);
    host.model.show(seconds(1.3));
    return true;
}

} // namespace orvane::test
