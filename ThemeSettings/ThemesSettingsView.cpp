/*
 * Builds the picker from cells that each own a preview, and keeps marks, settings page and
 * transition row in step with the selected theme. A click goes through select(), which writes the
 * binding, and an outside change comes in through refresh(); both end in showSelection(). The
 * transition travels the other way round: the combo box only writes the setting, and the
 * subscription to that setting rebuilds the previews and replays them, so a change made elsewhere
 * has the same effect.
 */
#include "ThemeSettings/ThemesSettingsView.h"

#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/WrapLayout.h"
#include "Platform/Symbols/SymbolCatalogue.h"
#include "ThemeSettings/ThemeViews.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

namespace {
// A picker cell: the preview and the theme's name; a press and a release
// inside it choose it.
class ThemeCell : public QWidget {
public:
    ThemeCell(ThemePreview *preview, std::function<void()> chosen, QWidget *parent)
        : QWidget(parent), m_chosen(std::move(chosen))
    {
        // The raw value serves as the cell's identity: cell() and showSelection() find cells by
        // this name.
        setObjectName(rawValue(preview->theme()));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
        // The preview arrives without a parent; from here the cell owns it and deletes it.
        preview->setParent(this);
        preview->setMinimumSize(preview->sizeHint());
        layout->addWidget(preview);
        auto *name = new QLabel(description(preview->theme()), this);
        name->setAlignment(Qt::AlignCenter);
        layout->addWidget(name);
        setAutoFillBackground(true);
    }
    void setChosen(bool chosen)
    {
        setBackgroundRole(chosen ? QPalette::Highlight : QPalette::Window);
        setProperty("chosen", chosen);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { m_pressed = event->button() == Qt::LeftButton; }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The exchange clears the press whatever the outcome, so a release outside cannot leave a
        // press behind for a later release to complete.
        if (std::exchange(m_pressed, false) && event->button() == Qt::LeftButton
            && rect().contains(event->position().toPoint()))
            m_chosen();
    }

private:
    std::function<void()> m_chosen;
    bool m_pressed = false;
};

constexpr double replayDelay = 0.8;
} // namespace

ThemesSettingsView::ThemesSettingsView(Binding<Theme> theme, bool showSettings, PreviewSamples samples, QWidget *parent)
    : QWidget(parent),
      m_binding(std::move(theme)),
      m_selected(m_binding.get()),
      m_showSettings(showSettings),
      m_samples(std::move(samples))
{
    auto *layout = new QVBoxLayout(this);
    m_cells = new QWidget(this);
    // Four previews are wider than the page: they wrap into rows.
    new WrapLayout(m_cells);
    layout->addWidget(m_cells);
    buildPreviews();
    if (m_showSettings) {
        m_settingsArea = new QVBoxLayout;
        layout->addLayout(m_settingsArea);
        m_transitionRow = new QWidget(this);
        auto *row = new QHBoxLayout(m_transitionRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel(QCoreApplication::translate("ThemeSettings", "Transition"), m_transitionRow));
        m_transition = new QComboBox(m_transitionRow);
        m_transition->setObjectName("transition");
        for (PopupTransition t : allPopupTransitions)
            m_transition->addItem(description(t), int(t));
        // Set before the signal is connected, so showing the stored transition does not write it
        // back.
        m_transition->setCurrentIndex(m_transition->findData(int(Keys::popupTransition().get())));
        connect(m_transition, &QComboBox::activated, this,
                [this](int i) { Keys::popupTransition().set(PopupTransition(m_transition->itemData(i).toInt())); });
        row->addWidget(m_transition);
        m_play = new QPushButton(m_transitionRow);
        m_play->setObjectName("play");
        m_play->setFlat(true);
        const QIcon play = SymbolCatalogue::shared().image("play");
        if (play.isNull())
            m_play->setText(QStringLiteral("▶"));
        else
            m_play->setIcon(play);
        connect(m_play, &QPushButton::clicked, this, &ThemesSettingsView::replay);
        row->addWidget(m_play);
        row->addStretch();
        layout->addWidget(m_transitionRow);
    }
    layout->addStretch();
    // A new transition: every preview anew, then shown with it.
    m_transitionChanges = Keys::popupTransition().changes().subscribe([this](PopupTransition t) {
        // The subscription also runs in a picker without settings, where there is no combo box to
        // bring up to date.
        if (m_transition) {
            // Keeps the combo box quiet while it follows the setting.
            const QSignalBlocker block(m_transition);
            m_transition->setCurrentIndex(m_transition->findData(int(t)));
        }
        // Rebuild first, then replay: the hiding has to reach the new previews, not the ones about
        // to be deleted.
        buildPreviews();
        replay();
    });
    showSelection();
}

QWidget *ThemesSettingsView::cell(Theme theme) const
{
    for (QWidget *c : m_cellWidgets)
        if (c->objectName() == rawValue(theme))
            return c;
    return nullptr;
}

void ThemesSettingsView::buildPreviews()
{
    // Deleting a cell deletes the preview inside it, so the pointers in m_previews are dropped
    // without a delete of their own.
    for (QWidget *c : m_cellWidgets)
        delete c;
    m_cellWidgets.clear();
    m_previews.clear();
    const PopupTransition transition = Keys::popupTransition().get();
    for (Theme t : allThemes) {
        auto *preview = new ThemePreview(t, m_samples);
        preview->setWindowTransition(transition);
        // During a replay m_showPreview is false, so previews built in the middle of one start
        // hidden like those they replace.
        preview->setShowPreview(m_showPreview);
        auto *cell = new ThemeCell(
            preview, [this, t] { select(t); }, m_cells);
        m_cells->layout()->addWidget(cell);
        m_cellWidgets.push_back(cell);
        m_previews.push_back(preview);
        // A preview added to a window that is already active gets no activation change to start
        // it, so its loop is started here.
        if (isActiveWindow())
            preview->setWindowActive(true);
    }
    showSelection();
}

void ThemesSettingsView::select(Theme theme)
{
    // The binding is written first and the signal comes last, so a listener finds the setting, the
    // marks and the settings page already on the new theme.
    m_binding.set(theme);
    m_selected = theme;
    showSelection();
    emit selectionChanged(theme);
}

void ThemesSettingsView::refresh()
{
    const Theme now = m_binding.get();
    // An unchanged value ends here. A changed one updates the view but emits no selectionChanged,
    // which is kept for choices made in this picker.
    if (now == m_selected)
        return;
    m_selected = now;
    showSelection();
}

void ThemesSettingsView::showSelection()
{
    for (QWidget *c : m_cellWidgets)
        static_cast<ThemeCell *>(c)->setChosen(c->objectName() == rawValue(m_selected));
    // The constructor's first buildPreviews() gets here before the settings area exists; the
    // constructor calls this again once it does.
    if (!m_showSettings || !m_settingsArea)
        return;
    // The page carries its theme as a property. It is replaced only when that differs, so
    // rebuilding the previews for a new transition leaves the open page as it is.
    const QString shown = m_settingsPage ? m_settingsPage->property("theme").toString() : QString();
    if (shown != rawValue(m_selected)) {
        delete m_settingsPage;
        m_settingsPage = settingsView(m_selected, this);
        m_settingsPage->setProperty("theme", rawValue(m_selected));
        m_settingsArea->addWidget(m_settingsPage);
    }
    // The Notch theme comes and goes with its own transition.
    m_transitionRow->setVisible(m_selected != Theme::notch);
}

void ThemesSettingsView::setShowPreview(bool show)
{
    m_showPreview = show;
    for (ThemePreview *p : m_previews)
        p->setShowPreview(show);
}

void ThemesSettingsView::replay()
{
    setShowPreview(false);
    // Not cancelled by a later replay: each ends by showing the previews.
    std::erase_if(m_replays, [](const TaskHandle &h) { return !h.isPending(); });
    // With presses at 0 s and 0.5 s the previews return at 0.8 s, and the second task at 1.3 s
    // finds them already shown. Finished handles are dropped above so that the list does not grow
    // with each replay.
    m_replays.push_back(m_samples.clock->schedule(seconds(replayDelay), this, [this] { setShowPreview(true); }));
}

} // namespace orvane
