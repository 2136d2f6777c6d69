#pragma once

#include "NowPlaying/NowPlayingSettingTypes.h"
#include "OrvaneCore/ThemeSettingsWrapper.h"

#include <QWidget>

namespace orvane {

// The picture of a now-playing style in the style picker. The styles' own
// preview views come with the now-playing views; until then this stands in
// with the style's name on the preview ground.
QWidget *nowPlayingThemePreviewPlaceholder(NowPlayingTheme theme);

// Chooses the now-playing style (classic panel or notch view, possibly one
// per kind of screen) in a scrollable picker of the two styles, and below it
// either the chosen style's own settings (showSettings) or, for the first
// launch, the music source. The previews don't react to the pointer.
class NowPlayingStyleSettingsView : public QWidget {
    Q_OBJECT
public:
    NowPlayingStyleSettingsView(bool showSettings, bool showToolbar, QWidget *parent = nullptr);
    ThemeSettingsWrapper *wrapper() const { return m_wrapper; }

    // What draws a style's preview; the placeholder until the styles' own
    // previews are set here.
    static std::function<QWidget *(NowPlayingTheme)> &previewFactory();

private:
    ThemeSettingsWrapper *m_wrapper;
};

} // namespace orvane
