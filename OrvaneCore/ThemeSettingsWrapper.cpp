/*
 * Shows an editor's content with an optional picker above it and an optional switch for the
 * toolbar. Picker and content are not updated in place: a change deletes both and builds them
 * again from the editor's current values. The switch is made once and stays.
 */
#include "OrvaneCore/ThemeSettingsWrapper.h"

#include "OrvaneCore/CoreStrings.h"
#include "OrvaneCore/ScrollablePicker.h"
#include "OrvaneCore/SettingsViews.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace orvane {

ThemeSettingsWrapper::ThemeSettingsWrapper(Editor editor, bool showToolbar, QWidget *parent)
    : QWidget(parent), m_editor(std::move(editor)), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setAlignment(Qt::AlignHCenter);
    if (showToolbar) {
        m_allDisplays = new QCheckBox(coreString("All Displays"));
        m_allDisplays->setObjectName(QStringLiteral("allDisplays"));
        // Set before the signal is connected, so showing the current value doesn't write it back.
        m_allDisplays->setChecked(m_editor.syncDisplays());
        connect(m_allDisplays, &QCheckBox::toggled, this, [this](bool on) { m_editor.setSyncDisplays(on); });
        addToolbarItem(this, m_allDisplays);
    }
    rebuild();
    auto redraw = [this] { rebuild(); };
    // An editor with its own observe decides what triggers a rebuild; otherwise a change of the
    // app's settings does.
    m_changes = m_editor.observe ? m_editor.observe(this, redraw) : onSettingsChange(this, redraw);
}

void ThemeSettingsWrapper::rebuild()
{
    // Deleting a widget also takes it out of the layout. On the first call both pointers are
    // expected to be null, which delete accepts.
    delete m_picker;
    m_picker = nullptr;
    delete m_content;
    m_content = nullptr;
    if (m_editor.showsPicker()) {
        const std::vector<ThemeOption> options(allThemeOptions.begin(), allThemeOptions.end());
        Binding<ThemeOption> chosen{[this] { return m_editor.option(); },
                                    [this](const ThemeOption &o) {
                                        // The rebuild that follows is queued because it deletes
                                        // the picker, whose callback is still running at this
                                        // point.
                                        m_editor.setOption(o);
                                        // The content now edits the other kind's value.
                                        QMetaObject::invokeMethod(
                                            this, [this] { rebuild(); }, Qt::QueuedConnection);
                                    }};
        m_picker = MyPicker::make<ThemeOption>(
            options, [](const ThemeOption &o) { return title(o); }, chosen, this);
        m_layout->addWidget(m_picker, 0, Qt::AlignHCenter);
    }
    m_content = m_editor.buildContent(this);
    if (m_content)
        m_layout->addWidget(m_content);
}

} // namespace orvane
