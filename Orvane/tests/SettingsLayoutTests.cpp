// Every page of the settings window, each tab of the Style page and every
// onboarding step, at their default sizes: nothing scrolls sideways, every
// control lies inside what shows of it, no two controls overlap, and no text
// is cut.
#include "Orvane/Onboarding/Onboarding.h"
#include "Orvane/Settings/AppSettings.h"
#include "Orvane/Settings/PushStack.h"
#include "Orvane/Settings/SettingsSidebar.h"
#include "Orvane/Settings/SettingsSplitView.h"
#include "Orvane/Settings/StyleSettingsView.h"
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/SettingsViews.h"
#include "Platform/Accessibility/tests/FakeAccessibilityTrust.h"
#include "Platform/SettingsOpener/tests/FakeSettingsOpener.h"
#include "TestSupport/TestSupport.h"
#include "ThemeSettings/ThemePreview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>

#include <gtest/gtest.h>

#include <ostream>

using namespace orvane;

namespace {

// What a user reads or works: a button, a slider, a list, a field, a text.
bool isControl(const QWidget *w)
{
    if (qobject_cast<const ThemePreview *>(w))
        return true;
    if (qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QSlider *>(w)
        || qobject_cast<const QComboBox *>(w) || qobject_cast<const QLineEdit *>(w))
        return true;
    const auto *label = qobject_cast<const QLabel *>(w);
    return label && !label->text().trimmed().isEmpty();
}

// A control inside another control (a combo box's own line edit) is part of it.
bool insideAnotherControl(const QWidget *w, const QWidget *page)
{
    for (const QWidget *p = w->parentWidget(); p && p != page; p = p->parentWidget())
        if (isControl(p))
            return true;
    return false;
}

QString describe(const QWidget *w)
{
    QString text;
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    else if (const auto *l = qobject_cast<const QLabel *>(w))
        text = l->text();
    return QStringLiteral("%1 \"%2\" %3").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text.left(40));
}

// Whether the text of a label or button fits where it is drawn.
bool textIsCut(const QWidget *w)
{
    if (const auto *label = qobject_cast<const QLabel *>(w)) {
        if (label->wordWrap() || label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text())
            || !label->pixmap().isNull())
            return false;
        const QString text = label->text();
        int widest = 0;
        for (const QString &line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
        return widest > label->contentsRect().width() + 1;
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
        if (button->text().isEmpty())
            return false;
        // A check box or radio button wants its indicator and text whole; a
        // push button may be narrower than the style's wish, not than its text.
        if (!qobject_cast<const QPushButton *>(w))
            return button->sizeHint().width() > button->width() + 1;
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        return button->fontMetrics().horizontalAdvance(QString(button->text()).remove(QLatin1Char('&'))) + icon
            > button->width() - 4;
    }
    return false;
}

// A button's text with a lone "&": drawn as an underlined shortcut, the "&"
// itself gone ("Click & Drag" reads "Click _Drag").
bool showsAMnemonic(const QWidget *w)
{
    const auto *button = qobject_cast<const QAbstractButton *>(w);
    return button && !QKeySequence::mnemonic(button->text()).isEmpty();
}

// Its text shows whole and as written.
template <class Fault>
void checkText(const QWidget *w, const Fault &fault)
{
    if (textIsCut(w))
        fault(QStringLiteral("%1 has its text cut (%2 px wide)").arg(describe(w)).arg(w->width()));
    if (showsAMnemonic(w))
        fault(QStringLiteral("%1 shows its \"&\" as a shortcut's underline").arg(describe(w)));
}

using Placed = std::vector<std::pair<const QWidget *, QRect>>;

// Two controls in one place, neither inside the other.
template <class Fault>
void reportOverlaps(const Placed &controls, const Fault &fault)
{
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j)
            if (controls[i].second.intersects(controls[j].second) && !controls[i].first->isAncestorOf(controls[j].first)
                && !controls[j].first->isAncestorOf(controls[i].first))
                fault(QStringLiteral("%1 overlaps %2").arg(describe(controls[i].first), describe(controls[j].first)));
}

struct PageLayout {
    std::vector<std::string> faults;

    void check(QScrollArea *area, const QString &name)
    {
        QWidget *page = area->widget();
        const auto fault = [&](const QString &what) { faults.push_back((name + ": " + what).toStdString()); };
        if (area->horizontalScrollBar()->maximum() > 0)
            fault(QStringLiteral("scrolls sideways by %1 px").arg(area->horizontalScrollBar()->maximum()));
        const int visibleWidth = area->viewport()->width();
        Placed controls;
        for (QWidget *w : page->findChildren<QWidget *>()) {
            if (!w->isVisibleTo(page) || !isControl(w) || insideAnotherControl(w, page))
                continue;
            const QRect r(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
            if (r.left() < 0 || r.right() >= visibleWidth)
                fault(QStringLiteral("%1 lies outside the visible width (%2..%3 of %4)")
                          .arg(describe(w))
                          .arg(r.left())
                          .arg(r.right())
                          .arg(visibleWidth));
            checkText(w, fault);
            controls.emplace_back(w, r);
        }
        reportOverlaps(controls, fault);
    }
};

// A page shown whole (no scrolling): every control shows whole, none
// covers another, no text is cut.
void checkWholePage(QWidget *page, const QString &name, std::vector<std::string> &faults)
{
    const auto fault = [&](const QString &what) { faults.push_back((name + ": " + what).toStdString()); };
    Placed controls;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if (!w->isVisible() || !isControl(w) || insideAnotherControl(w, page))
            continue;
        // Clipped by a parent, or outside the page.
        const QRect shown = w->visibleRegion().boundingRect();
        const QRect r(w->mapTo(page, QPoint(0, 0)), w->size());
        if (shown != w->rect() || !page->rect().contains(r))
            fault(QStringLiteral("%1 shows only %2x%3 of %4x%5")
                      .arg(describe(w))
                      .arg(shown.width())
                      .arg(shown.height())
                      .arg(w->width())
                      .arg(w->height()));
        checkText(w, fault);
        controls.emplace_back(w, r);
    }
    reportOverlaps(controls, fault);
    // Nor does a control outside a section's frame reach into it.
    for (const FormSection *section : page->findChildren<FormSection *>()) {
        if (!section->isVisible())
            continue;
        const QRect frame(section->mapTo(page, QPoint(0, 0)), section->size());
        for (const auto &[control, r] : controls)
            if (!section->isAncestorOf(control) && frame.intersects(r))
                fault(QStringLiteral("%1 reaches into the frame of section %2").arg(describe(control), section->objectName()));
    }
}

struct SettingsLayout : ::testing::Test {
    test::TempConfigHome home;
};

} // namespace

TEST_F(SettingsLayout, EveryPageAndTabFitsTheDefaultWindow)
{
    QApplication::setPalette(QApplication::style()->standardPalette());
    PageLayout layout;
    for (SettingsSection section : allSettingsSections) {
        Keys::settingsTabSelection().set(section);
        SettingsSplitView window;
        window.show();
        ASSERT_TRUE(test::waitUntil([&] { return window.isVisible(); }));
        test::drainEvents();
        auto *area = qobject_cast<QScrollArea *>(window.currentPage()->parentWidget()->parentWidget());
        ASSERT_TRUE(area) << "pages sit in scroll areas";
        const QString name = window.sidebar()->currentItem() ? window.sidebar()->currentItem()->text() : QString();
        if (auto *style = qobject_cast<StyleSettingsView *>(window.currentPage())) {
            for (QAbstractButton *tab : style->tabs()->buttons()) {
                tab->click();
                style->editors()->finish();
                test::drainEvents();
                layout.check(area, name + " / " + tab->text());
            }
        } else {
            layout.check(area, name);
        }
        window.close();
    }
    for (const std::string &f : layout.faults)
        ADD_FAILURE() << f;
}

TEST_F(SettingsLayout, EveryOnboardingStepShowsWhole)
{
    QApplication::setPalette(QApplication::style()->standardPalette());
    FakeAccessibilityTrust trust{true};
    FakeSettingsOpener opener;
    PermissionsManager permissions{trust, opener};
    OnboardingView view(permissions);
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return view.isVisible(); }));
    std::vector<std::string> faults;
    const char *steps[] = {"welcome", "event mode", "system HUDs", "now playing", "all set"};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        if (i > 0)
            view.advance();
        view.pages()->finish();
        for (PushStack *stack : view.page()->findChildren<PushStack *>())
            stack->finish();
        test::drainEvents();
        checkWholePage(&view, QString::fromLatin1(steps[i]), faults);
    }
    for (const std::string &f : faults)
        ADD_FAILURE() << f;
}
