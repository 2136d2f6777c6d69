/*
 * Builds the page of settings shared by the HUDs and keeps its widgets in step with the stored
 * keys. User input is written to a key, and a settings change calls redraw(), which reads the keys
 * back into the widgets, so a change made elsewhere shows here too. The inset rows sit in a group
 * that turns pointer movement into edit-mode requests through the callback given to the
 * constructor.
 */
#include "Orvane/Settings/AdvancedSettingsView.h"

#include "Helpers/ValueGesture.h"
#include "Orvane/Settings/AppSettings.h"
#include "OrvaneCore/ControlsSettingsView.h"
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/SettingsViews.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {

namespace {
QString text(const char *english)
{
    return QCoreApplication::translate("Orvane", english);
}

// A group that reports the pointer coming in and going out.
class HoverGroup : public FormSection {
public:
    // The callback is called without a check, so it must not be empty. makeInsetGroup() passes a
    // lambda that tests for a missing edit-mode handler itself.
    HoverGroup(std::function<void(bool)> onHover) : m_onHover(std::move(onHover)) { setAttribute(Qt::WA_Hover); }

protected:
    void enterEvent(QEnterEvent *event) override
    {
        FormSection::enterEvent(event);
        m_onHover(true);
    }
    void leaveEvent(QEvent *event) override
    {
        FormSection::leaveEvent(event);
        m_onHover(false);
    }

private:
    std::function<void(bool)> m_onHover;
};
} // namespace

// The empty result matters as much as the kind: it is what the handler receives when the pointer
// leaves.
std::optional<HUDKind> hoverEditMode(bool hovering)
{
    return hovering ? std::optional(HUDKind::volume) : std::nullopt;
}

AdvancedSettingsView::AdvancedSettingsView(EditModeFollower::SetEditMode setEditMode, QWidget *parent)
    : QWidget(parent), m_setEditMode(std::move(setEditMode))
{
    setObjectName(QStringLiteral("AdvancedSettingsView"));
    auto *form = new SettingsForm;
    auto *accessibility = FormSection::titled(text("Accessibility"));
    accessibility->addRow(m_toggles.add(Keys::reduceTranslucency(), text("Reduce Translucency"), this));
    accessibility->addRow(m_toggles.add(Keys::overshooting(), text("Min/Max Value Overshooting"), this));
    auto *showRow = new QWidget;
    auto *showLine = new QHBoxLayout(showRow);
    showLine->setContentsMargins(0, 0, 0, 0);
    showLine->addWidget(new QLabel(text("Show HUD"), showRow));
    showLine->addStretch();
    m_showHUD = new QComboBox(showRow);
    m_showHUD->setObjectName(QStringLiteral("compactHUDVisibilityMode"));
    // Rows are added in array order, so a row's index is also its index in visibilityChoices. Both
    // the handler below and redraw() rely on that.
    for (const VisibilityChoice &choice : visibilityChoices)
        m_showHUD->addItem(text(choice.title));
    // activated comes from a choice by the user and not from setCurrentIndex(), so redraw() cannot
    // write a value back through this handler.
    connect(m_showHUD, &QComboBox::activated, this,
            [](int index) { Keys::compactHUDVisibilityMode().set(visibilityChoices.at(index).mode); });
    showLine->addWidget(m_showHUD);
    accessibility->addRow(showRow);
    form->addSection(accessibility);

    form->addSection(new ControlsSettingsView(QStringLiteral("volume.1"), QStringLiteral("volume.3")));
    form->addRow(withCaption(m_toggles.add(Keys::reverseSwipeDirection(), text("Reverse Swipe Direction"), this),
                             text("When enabled, swiping on system HUDs will follow the reverse of the option set in "
                                  "your desktop's touchpad settings")));
    // The cast holds because makeInsetGroup() returns a HoverGroup, which is a FormSection, behind
    // a plain QWidget pointer.
    form->addSection(static_cast<FormSection *>(makeInsetGroup()));
    form->addStretch();

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(16, 8, 16, 16);
    page->addWidget(form);
    // redraw() uses the combo box, the inset label and both stepper buttons without null checks,
    // so it may run only after the rows above and makeInsetGroup() have created them.
    redraw();
    m_changes = onSettingsChange(this, [this] { redraw(); });
}

QWidget *AdvancedSettingsView::makeInsetGroup()
{
    auto *group = new HoverGroup([this](bool hovering) {
        if (m_setEditMode)
            m_setEditMode(hoverEditMode(hovering));
    });
    group->setObjectName(QStringLiteral("insetGroup"));
    m_hoverGroup = group;
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new QLabel(text("Compact HUD Inset"), row));
    line->addStretch();
    m_insetText = new QLabel(row);
    m_insetText->setObjectName(QStringLiteral("compactHUDInset"));
    line->addWidget(m_insetText);
    // A stepper: one point up or down, held within the key's range.
    auto *stepper = new QVBoxLayout;
    stepper->setSpacing(0);
    m_up = new QToolButton(row);
    m_up->setArrowType(Qt::UpArrow);
    m_up->setObjectName(QStringLiteral("insetUp"));
    m_down = new QToolButton(row);
    m_down->setArrowType(Qt::DownArrow);
    m_down->setObjectName(QStringLiteral("insetDown"));
    for (QToolButton *b : {m_up, m_down}) {
        b->setFixedSize(18, 11);
        // Holding a button down repeats its clicked signal, and each repeat moves the inset by one
        // more point.
        b->setAutoRepeat(true);
        stepper->addWidget(b);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { stepInset(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { stepInset(-1); });
    line->addLayout(stepper);
    group->addRow(row);
    group->addRow(withCaption(m_toggles.add(Keys::ignoreDock(), text("Ignore Panels"), this),
                              text("If enabled, HUDs might overlap the desktop's panels and docks")));
    return group;
}

// The sum is clamped before it is stored: 100 plus 1 stays 100, and 0 minus 1 stays 0. Redrawing
// right away updates the number and the buttons without waiting for the change notice.
void AdvancedSettingsView::stepInset(int by)
{
    const int next = qBound(0, Keys::compactHUDInset().get() + by, 100);
    Keys::compactHUDInset().set(next);
    redraw();
}

void AdvancedSettingsView::redraw()
{
    m_toggles.redraw();
    const LockscreenMode mode = Keys::compactHUDVisibilityMode().get();
    {
        // The selection passes through -1 on each redraw even when the mode is unchanged; blocking
        // the signals keeps that step from anyone listening to the box. A stored mode of
        // automatic, for example, ends at index 1.
        const QSignalBlocker quiet(m_showHUD);
        m_showHUD->setCurrentIndex(-1); // whenPlayingMedia is not offered: nothing shows as chosen
        for (std::size_t i = 0; i < visibilityChoices.size(); ++i)
            if (visibilityChoices[i].mode == mode)
                m_showHUD->setCurrentIndex(int(i));
    }
    const int inset = Keys::compactHUDInset().get();
    m_insetText->setText(QString::number(inset));
    // These limits have to match the clamp in stepInset(), or a button would stay enabled at an
    // end where it changes nothing.
    m_up->setEnabled(inset < 100);
    m_down->setEnabled(inset > 0);
}

} // namespace orvane
