#pragma once

#include "NowPlaying/Settings/SettingsControls.h"

class QLabel;

namespace orvane {

class ShortcutRecorder;

// The "Reveal When" page: every rule that makes the now-playing HUD appear
// by itself, each control bound to one key. The note under "On Media Change"
// shows while the manual-change rule is chosen. Its shortcut recorder edits
// the same shortcut as the main page's "Reveal HUD".
class NowPlayingRevealWhenSettingsView : public SettingsForm {
    Q_OBJECT
public:
    explicit NowPlayingRevealWhenSettingsView(QWidget *parent = nullptr);

    ShortcutRecorder *recorder() const { return m_recorder; }
    BoundToggle *toggle(const QString &key) const;
    BoundPicker *mediaChangePicker() const { return m_onChange; }
    BoundPicker *lockedPicker() const { return m_locked; }
    QLabel *manualChangeNote() const { return m_note; }
    void redraw();

private:
    BoundToggle *addToggle(FormSection *section, const QString &text, const Key<bool> &key, const QString &caption = {});

    ShortcutRecorder *m_recorder;
    BoundPicker *m_onChange = nullptr;
    BoundPicker *m_locked = nullptr;
    QLabel *m_note = nullptr;
    Subscription m_changes;
};

} // namespace orvane
