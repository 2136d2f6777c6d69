#pragma once

#include <QLayout>
#include <QList>

namespace orvane {

// Lays its items out in rows, left to right, starting a new row where the
// next item would pass the right edge; its height follows its width. A row
// of previews that would make a page wider than its window wraps instead.
class WrapLayout : public QLayout {
public:
    explicit WrapLayout(QWidget *parent = nullptr, int spacing = 8);
    ~WrapLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in rect (when place is set); the height they take.
    int arrange(const QRect &rect, bool place) const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
};

} // namespace orvane
