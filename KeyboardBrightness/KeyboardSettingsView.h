#pragma once

#include "Async/Subscription.h"

#include <QWidget>

class QRadioButton;

namespace orvane {

class SettingsTab;
class ShortcutRecorder;

// The keyboard-backlight HUD's page: the shared bar-HUD frame, and what
// drives the backlight: the brightness keys with Control (only while the app
// itself handles brightness events, so the row can't be chosen otherwise) or
// two recorded shortcuts. The recorders work whatever the mode; the model
// listens to them only in the shortcut mode.
class KeyboardSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit KeyboardSettingsView(QWidget *parent = nullptr);

    SettingsTab *tab() const { return m_tab; }
    QRadioButton *brightnessKeysRow() const { return m_brightnessKeys; }
    QRadioButton *shortcutRow() const { return m_shortcut; }
    ShortcutRecorder *increaseRecorder() const { return m_increase; }
    ShortcutRecorder *decreaseRecorder() const { return m_decrease; }

    void redraw();

private:
    QWidget *makeModePicker();

    SettingsTab *m_tab = nullptr;
    QRadioButton *m_brightnessKeys = nullptr;
    QRadioButton *m_shortcut = nullptr;
    ShortcutRecorder *m_increase = nullptr;
    ShortcutRecorder *m_decrease = nullptr;
    Subscription m_changes;
};

} // namespace orvane
