#pragma once

#include "OrvaneCore/HUDEnvironment.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace orvane {

// One titled cell of a MyPicker. Its ground is the accent colour while it is
// selected (the title then in light text), a faint fill otherwise, in a
// 6-point rounded rectangle; held down, it shrinks to 90 % on a spring.
class PickerCell : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double pressedScale = 0.9;
    static constexpr double cornerRadius = 6;
    static constexpr int padding = 6;

    explicit PickerCell(const QString &title, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // Held down: the scale it springs to is pressedScale.
    void setHeld(bool held);
    bool isHeld() const { return m_held; }
    double targetScale() const { return m_held ? pressedScale : 1.0; }
    double scale() const { return m_scale; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_selected = false;
    bool m_held = false;
    double m_scale = 1.0;
    QVariantAnimation m_spring;
};

// A row of titled cells; exactly the cells whose item equals the selection
// are selected. A completed click on a cell selects its item (also the one
// already selected); a press that ends outside the cell selects nothing.
class MyPicker : public QWidget {
    Q_OBJECT
public:
    MyPicker(const QStringList &titles, std::function<bool(int)> isSelected, QWidget *parent = nullptr);

    // For items compared with ==, titled by title, selecting through selection.
    template <class Item>
    static MyPicker *make(const std::vector<Item> &data, const std::function<QString(const Item &)> &title,
                          Binding<Item> selection, QWidget *parent = nullptr)
    {
        QStringList titles;
        for (const Item &item : data)
            titles << title(item);
        auto *picker = new MyPicker(
            titles, [data, selection](int i) { return data[i] == selection.get(); }, parent);
        QObject::connect(picker, &MyPicker::clicked, picker, [picker, data, selection](int i) {
            selection.set(data[i]);
            picker->refresh();
        });
        return picker;
    }

    PickerCell *cell(int index) const { return m_cells.at(index); }
    int count() const { return int(m_cells.size()); }
    // Selects the cells again from the selection as it is now.
    void refresh();

signals:
    void clicked(int index);

private:
    std::vector<PickerCell *> m_cells;
    std::function<bool(int)> m_isSelected;
};

// The picture behind every preview: a landscape of our own, drawn once.
const QImage &sonomaWallpaper();

// The area under the cells of a ScrollablePicker: the preview over the
// wallpaper, in a 10-point rounded rectangle with a 2-point faint outline.
class PreviewArea : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 10;
    static constexpr double outlineWidth = 2;
    explicit PreviewArea(QWidget *parent = nullptr);
    void setPreview(QWidget *preview);
    QWidget *preview() const { return m_preview; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QVBoxLayout *m_layout;
    QWidget *m_preview = nullptr;
};

// A MyPicker above a preview of the selected item, 200 points high, the
// preview inset 50 points on both sides. A new selection rebuilds the
// preview at once.
class ScrollablePicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int fixedHeight = 200;
    static constexpr int previewInset = 50;

    template <class Item>
    static ScrollablePicker *make(const std::vector<Item> &data, const std::function<QString(const Item &)> &title,
                                  std::function<QWidget *(const Item &)> content, Binding<Item> selection,
                                  QWidget *parent = nullptr)
    {
        auto *self = new ScrollablePicker(parent);
        self->m_picker = MyPicker::make(data, title, selection, self);
        self->m_buildPreview = [content, selection] { return content(selection.get()); };
        QObject::connect(self->m_picker, &MyPicker::clicked, self, [self](int) { self->refresh(); });
        self->assemble();
        return self;
    }

    MyPicker *picker() const { return m_picker; }
    PreviewArea *previewArea() const { return m_previewArea; }
    // Draws the selection and its preview again (after a change elsewhere).
    void refresh();

private:
    explicit ScrollablePicker(QWidget *parent);
    void assemble();

    MyPicker *m_picker = nullptr;
    PreviewArea *m_previewArea = nullptr;
    std::function<QWidget *()> m_buildPreview;
};

} // namespace orvane
