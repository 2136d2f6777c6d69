/*
 * Arranges items in centred rows that wrap at the available width. One routine does the row
 * breaking both for measuring and for placing, so the height promised for a width matches the rows
 * later laid out at that width. The layout owns its items and skips those that report themselves
 * empty, such as hidden widgets, when it builds rows.
 */
#include "OrvaneCore/WrapLayout.h"

#include <QWidget>

#include <algorithm>

namespace orvane {

WrapLayout::WrapLayout(QWidget *parent, int spacing) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout()
{
    // takeAt removes the item from the list before it is deleted and returns null once the list is
    // empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void WrapLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *WrapLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize WrapLayout::minimumSize() const
{
    // As narrow as the widest item: one item a row.
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize WrapLayout::sizeHint() const
{
    // All in one row, where there is room for it.
    int width = 0, height = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        // Spacing goes only between items: widths 40 and 40 with spacing 8 give 88.
        width += (width ? m_spacing : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void WrapLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapLayout::arrange(const QRect &rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // Each row is centred in the width.
    struct Row {
        QList<QLayoutItem *> items;
        int width = 0, height = 0;
    };
    QList<Row> rows(1);
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint();
        Row *row = &rows.last();
        // A row's first item is taken even when it is wider than the area, so no empty row arises.
        // In a width of 100 with spacing 8, three items of 40 make 88 for two, then 136 for three,
        // so the third wraps.
        if (!row->items.isEmpty() && row->width + m_spacing + size.width() > area.width()) {
            rows.append(Row{});
            row = &rows.last();
        }
        row->width += (row->items.isEmpty() ? 0 : m_spacing) + size.width();
        row->height = std::max(row->height, size.height());
        row->items.append(item);
    }
    int y = area.top();
    for (const Row &row : rows) {
        if (row.items.isEmpty())
            continue;
        if (place) {
            // A row wider than the area starts at the left edge instead of at a negative offset.
            int x = area.left() + std::max(0, (area.width() - row.width) / 2);
            for (QLayoutItem *item : row.items) {
                const QSize size = item->sizeHint();
                // Items lower than their row are centred vertically in it.
                item->setGeometry(QRect(QPoint(x, y + (row.height - size.height()) / 2), size));
                x += size.width() + m_spacing;
            }
        }
        y += row.height + m_spacing;
    }
    const QMargins m = contentsMargins();
    // The loop adds a spacing after the last row too, taken off here: two rows of 20 with spacing
    // 8 reach 56 and count as 48. With no rows the result would be negative, hence the floor of 0.
    return std::max(0, y - m_spacing - area.top()) + m.top() + m.bottom();
}

} // namespace orvane
