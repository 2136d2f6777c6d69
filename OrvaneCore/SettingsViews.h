#pragma once

#include "Async/Subscription.h"
#include "OrvaneCore/HUDEnvironment.h"
#include "Platform/Settings/Key.h"

#include <QApplication>
#include <QColor>
#include <QFrame>
#include <QPalette>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>

class QAbstractButton;
class QLabel;
class QPainter;
class QSlider;
class QVBoxLayout;

namespace orvane {

// The small pieces every settings page is built from. Pages read their keys
// when drawn, write at once, and redraw when a key changes (also when another
// process wrote it): there is no Apply step.

// Two-way access to a settings key.
template <class T>
Binding<T> keyBinding(const Key<T> &key)
{
    return {[&key] { return key.get(); }, [&key](const T &v) { key.set(v); }};
}

// Calls redraw once the event loop runs after changes of keys of the app's
// settings (several changes in a row make one call), while owner lives and
// the subscription is kept. Never inside the write: a control whose write
// triggers the redraw may be rebuilt by it.
[[nodiscard]] Subscription onSettingsChange(QObject *owner, std::function<void()> redraw);

// The control with a caption under it in a smaller, secondary text (help
// text under a control). The caption is shown as given, untranslated here.
QWidget *withCaption(QWidget *control, const QString &caption, QWidget *parent = nullptr);
// The caption text on its own, in the caption style.
QLabel *captionLabel(const QString &caption, QWidget *parent = nullptr);

// The contrast ratio of two colours (1 to 21), as text legibility guidelines
// measure it.
double contrastRatio(const QColor &a, const QColor &b);
// The colour nearest to `colour` along the way to the text colour that reads
// at 4.5 : 1 on every one of `grounds`.
QColor readableOn(const QColor &colour, const QColor &text, std::initializer_list<QColor> grounds);
// The palette with its secondary text (captions, explanations) made to read
// at 4.5 : 1 on its window and base colours, in every colour group.
QPalette withReadableSecondaryText(QPalette palette);
// Keeps the application's palette so, now and whenever the desktop's theme
// changes it.
void keepSecondaryTextReadable(QApplication &app);

// A 1-point outline in the faint (quaternary) shade of textColor around rect,
// with the given corner radius; the border of the notch view and previews.
void drawWindowBorder(QPainter &painter, const QRectF &rect, double cornerRadius, const QColor &textColor,
                      double width = 1);
// The faint shade of a text colour that outlines use.
QColor quaternary(const QColor &textColor);

// The look of a settings button over the page: in a light palette the button
// gets an invisible background (nothing shows), in a dark one it stays as it
// is. Kept so the pages read as the design says; it changes no pixels.
void translucentButton(QAbstractButton *button);

// A text with "%1" standing for a pair of symbols, low " / " high, drawn
// inline (each symbol a label named after it).
QWidget *textWithSymbols(const QString &text, const QString &low, const QString &high, QWidget *parent = nullptr);

// A section's title text.
QLabel *sectionTitle(const QString &title, QWidget *parent = nullptr);

// One section of a grouped form: an optional header, then its rows on a
// rounded, slightly raised ground.
class FormSection : public QWidget {
    Q_OBJECT
public:
    explicit FormSection(QWidget *header = nullptr, QWidget *parent = nullptr);
    // A section whose header is a plain title.
    static FormSection *titled(const QString &title, QWidget *parent = nullptr);

    void addRow(QWidget *row);
    QWidget *header() const { return m_header; }

private:
    QWidget *m_header;
    QFrame *m_ground;
    QVBoxLayout *m_rows;
};

// A grouped form: sections and bare rows top to bottom, not scrolled (the
// window around decides that).
class SettingsForm : public QWidget {
    Q_OBJECT
public:
    explicit SettingsForm(QWidget *parent = nullptr);
    void addSection(FormSection *section);
    // A row that stands between sections, outside any of them.
    void addRow(QWidget *row);
    // Space that takes what the rows leave.
    void addStretch();

private:
    QVBoxLayout *m_layout;
};

// A tinted ground clipped to a 15-point rounded rectangle: the stand-in for
// the desktop's blurred material, which a Linux window can't have behind it.
class VisualEffectView : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 15;
    explicit VisualEffectView(const QColor &tint, QWidget *parent = nullptr);
    void setTint(const QColor &tint);
    QColor tint() const { return m_tint; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_tint;
};

// Items a view puts in the window's toolbar, at its primary-action place.
// The settings window moves them into its toolbar while it shows the page
// the view is on; they go when the view goes.
void addToolbarItem(QWidget *owner, QWidget *item);
// The toolbar items of a page and of every view inside it, in order made.
QList<QWidget *> toolbarItems(const QWidget *page);

// A labelled slider over the positions 0…last, with texts at both ends. The
// page maps positions to values; showing a value never writes one, so only a
// value the user moved to reaches the settings.
class SettingsSlider : public QWidget {
    Q_OBJECT
public:
    SettingsSlider(int last, const QString &minLabel, const QString &maxLabel, QWidget *parent = nullptr);

    // Shows position (held within 0…last) and the label, without a signal.
    void display(int position, const QString &label);
    QSlider *slider() const { return m_slider; }
    QLabel *label() const { return m_label; }

signals:
    // The user moved the slider to position.
    void moved(int position);

private:
    QLabel *m_label;
    QSlider *m_slider;
};

// The settings window's navigation stack, as pages see it: a link pushes a
// destination, and Back returns to the page.
class NavigationHost {
public:
    virtual ~NavigationHost() = default;
    virtual void push(Router destination) = 0;
};
// Pushes destination onto the stack of the window that shows from; false
// when from is not inside one.
bool navigate(QWidget *from, Router destination);

} // namespace orvane
