#pragma once

#include "NowPlaying/Settings/SettingsControls.h"

#include <vector>

namespace orvane::NowPlaying {

// Which of the five media buttons the now-playing views offer: one checkbox
// per button over the bits of "nowPlayingNotchThemeButtons". Each click reads
// the stored value afresh and changes only its own button's bits, so bits of
// no checkbox and changes made in between survive. (Not the notch kit's
// settings view of the same name, which sizes the notch.)
class NotchSettingsView : public FormSection {
    Q_OBJECT
public:
    explicit NotchSettingsView(QWidget *parent = nullptr);
    // The checkboxes, top to bottom (Rewind 15s … Forward 15s).
    const std::vector<BoundToggle *> &checkboxes() const { return m_checkboxes; }

private:
    std::vector<BoundToggle *> m_checkboxes;
};

} // namespace orvane::NowPlaying
