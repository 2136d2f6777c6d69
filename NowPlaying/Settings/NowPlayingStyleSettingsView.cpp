/*
 * Stacks a style picker above a settings form and gives the wrapper a function that builds the
 * pair. The picker receives the binding itself, while styleEditor() reads that binding just once
 * to select the form, so an existing form doesn't follow a later change of style.
 */
#include "NowPlaying/Settings/NowPlayingStyleSettingsView.h"

#include "NowPlaying/Settings/ClassicSettingsView.h"
#include "NowPlaying/Settings/NotchButtonSettingsView.h"
#include "NowPlaying/Settings/NowPlayingSettingsView.h"
#include "NowPlaying/Settings/NowPlayingStylePreview.h"
#include "OrvaneCore/ScrollablePicker.h"

#include <QVBoxLayout>

namespace orvane {

using NowPlayingSettingsRules::text;

namespace {
// The form is returned without a parent; adding it to a layout gives it one. With showSettings
// off, the theme plays no part.
QWidget *styleSettings(NowPlayingTheme theme, bool showSettings)
{
    auto *form = new SettingsForm;
    if (!showSettings) {
        auto *source = FormSection::titled(text("Music Source"));
        source->addRow(new MusicSourceSection);
        form->addSection(source);
    } else if (theme == NowPlayingTheme::classic) {
        form->addRow(new ClassicSettingsView);
    } else {
        form->addSection(new NowPlaying::NotchSettingsView);
    }
    // Takes up the spare height, so the rows stay together at the top.
    form->addStretch();
    return form;
}

QWidget *styleEditor(Binding<NowPlayingTheme> edited, bool showSettings, QWidget *parent)
{
    auto *editor = new QWidget(parent);
    auto *column = new QVBoxLayout(editor);
    column->setContentsMargins(0, 0, 0, 0);
    const std::vector<NowPlayingTheme> themes(allNowPlayingThemes.begin(), allNowPlayingThemes.end());
    auto preview = [](const NowPlayingTheme &theme) {
        QWidget *picture = new NowPlayingStylePreview(theme);
        // Mouse events go to the widget beneath the picture, as if it weren't there.
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        return picture;
    };
    auto *picker = ScrollablePicker::make<NowPlayingTheme>(
        themes, [](const NowPlayingTheme &theme) { return description(theme); }, preview, edited, editor);
    picker->setObjectName(QStringLiteral("nowPlayingStylePicker"));
    column->addWidget(picker);
    // The wrapper rebuilds this editor when the style changes, so the form
    // below always belongs to the selected style.
    column->addWidget(styleSettings(edited.get(), showSettings), 1);
    return editor;
}
} // namespace

NowPlayingStyleSettingsView::NowPlayingStyleSettingsView(bool showSettings, bool showToolbar, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("NowPlayingStyleSettingsView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The function takes showSettings by value because the wrapper can call it again long after
    // this constructor has returned.
    m_wrapper = ThemeSettingsWrapper::make<NowPlayingTheme>(
        Keys::nowPlayingTheme(), showToolbar,
        [showSettings](Binding<NowPlayingTheme> edited, QWidget *parent) {
            return styleEditor(edited, showSettings, parent);
        },
        this);
    column->addWidget(m_wrapper);
}

} // namespace orvane
