#pragma once

#include "Async/Subscription.h"
#include "Platform/Shortcuts/Shortcut.h"

#include <QPushButton>

#include <optional>

class QKeyEvent;

namespace orvane {

// The stored form of a key press: its X keysym and Qt modifiers as a Mac key
// code and Carbon modifier bits. None for a key the code table lacks, a
// lone modifier key, or no modifier at all (a plain key would take the key
// from every app).
std::optional<Shortcut> shortcutFromKey(quint32 keysym, Qt::KeyboardModifiers modifiers);
// "⌃⌥K" style, for the recorder's face; empty for none.
QString shortcutText(const std::optional<Shortcut> &shortcut);

// Records the global shortcut of a name: click, then press the combination.
// It writes the shortcut's stored form at once (the shortcut service follows
// the key, so it takes effect at once); Escape cancels, Backspace or Delete
// removes the recorded shortcut. Shows what is stored, also when another
// process changed it.
class ShortcutRecorder : public QPushButton {
    Q_OBJECT
public:
    explicit ShortcutRecorder(const QString &name, QWidget *parent = nullptr);

    bool isRecording() const { return m_recording; }
    void startRecording();
    // What a key press while recording does; true when it was taken.
    bool take(quint32 keysym, int qtKey, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void stopRecording();
    void redraw();

    OptionalKey<Shortcut> m_key;
    bool m_recording = false;
    Subscription m_changes;
};

} // namespace orvane
