#pragma once

#include "NowPlaying/Model/NowPlayingSettingTypes.h"
#include "OrvaneCore/ThemeSettingsWrapper.h"

#include <QWidget>

namespace orvane {

// Chooses the now-playing style (classic panel or notch view, possibly one
// per kind of screen) in a scrollable picker of the two styles, and below it
// either the chosen style's own settings (showSettings) or, for the first
// launch, the music source. The picker's preview is the chosen style's live
// view (NowPlayingStylePreview); it doesn't react to the pointer.
class NowPlayingStyleSettingsView : public QWidget {
    Q_OBJECT
public:
    NowPlayingStyleSettingsView(bool showSettings, bool showToolbar, QWidget *parent = nullptr);
    ThemeSettingsWrapper *wrapper() const { return m_wrapper; }

private:
    ThemeSettingsWrapper *m_wrapper;
};

} // namespace orvane
