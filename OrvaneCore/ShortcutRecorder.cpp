/*
 * Turns a key press into a stored shortcut and shows the stored one on a button. A click starts
 * recording and grabs the keyboard; keyPressEvent then hands each press to take, which cancels,
 * clears, stores or waits for more. The face is read back from m_key, so it follows the settings
 * rather than the press. Recording also ends when the button loses focus, which releases the grab.
 */
#include "OrvaneCore/ShortcutRecorder.h"

#include "OrvaneCore/SettingsViews.h"
#include "Platform/Shortcuts/ShortcutCodes.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace orvane {

namespace {
QString recorderText(const char *english)
{
    return QCoreApplication::translate("KeyboardBrightness", english);
}

// Other Qt flags, such as the keypad's, are left out, so they don't turn a plain key into a
// combination.
quint8 rolesOf(Qt::KeyboardModifiers modifiers)
{
    using namespace ShortcutCodes;
    quint8 roles = 0;
    if (modifiers & Qt::ShiftModifier)
        roles |= Role::shift;
    if (modifiers & Qt::ControlModifier)
        roles |= Role::control;
    if (modifiers & Qt::AltModifier)
        roles |= Role::alt;
    if (modifiers & Qt::MetaModifier)
        roles |= Role::super;
    return roles;
}

// The key's own face: letters and digits as they are, function keys by
// number, anything else by its code.
QString keyFace(quint32 keysym)
{
    // Keysyms in this range equal their ASCII codes: 0x6b is k and shows as "K".
    if (keysym >= 0x20 && keysym < 0x7f)
        return QString(QChar(char16_t(keysym))).toUpper();
    // F5 is 0xffc2, and 0xffc2 - 0xffbe + 1 = 5.
    if (keysym >= 0xffbe && keysym <= 0xffd5) // F1…F24
        return QStringLiteral("F%1").arg(keysym - 0xffbe + 1);
    return QStringLiteral("#%1").arg(keysym, 0, 16);
}
} // namespace

std::optional<Shortcut> shortcutFromKey(quint32 keysym, Qt::KeyboardModifiers modifiers)
{
    const quint8 roles = rolesOf(modifiers);
    if (roles == 0)
        return std::nullopt;
    const auto code = ShortcutCodes::carbonKeyCode(keysym);
    if (!code)
        return std::nullopt;
    return Shortcut{*code, ShortcutCodes::carbonModifiers(roles)};
}

QString shortcutText(const std::optional<Shortcut> &shortcut)
{
    if (!shortcut)
        return {};
    // The modifiers by the names Linux keyboards and desktops give them.
    QString out;
    // The bits are tested in a fixed order, so the text doesn't depend on which modifier was
    // pressed first.
    const int m = shortcut->carbonModifiers;
    if (m & CarbonModifier::control)
        out += QStringLiteral("Ctrl+");
    if (m & CarbonModifier::option)
        out += QStringLiteral("Alt+");
    if (m & CarbonModifier::shift)
        out += QStringLiteral("Shift+");
    if (m & CarbonModifier::command)
        out += QStringLiteral("Super+");
    const auto keysym = ShortcutCodes::keysym(shortcut->carbonKeyCode);
    // The question mark keeps the text from being empty, which redraw would show as no shortcut
    // recorded.
    return out + (keysym ? keyFace(*keysym) : QStringLiteral("?"));
}

ShortcutRecorder::ShortcutRecorder(const QString &name, QWidget *parent) : QPushButton(parent), m_key(shortcutKey(name))
{
    setObjectName(name);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumWidth(120);
    connect(this, &QPushButton::clicked, this, [this] { m_recording ? stopRecording() : startRecording(); });
    redraw();
    m_changes = onSettingsChange(this, [this] { redraw(); });
}

void ShortcutRecorder::startRecording()
{
    m_recording = true;
    setFocus();
    // Keys go to this button until stopRecording releases them, so each way out of recording has
    // to pass through there.
    grabKeyboard();
    redraw();
}

void ShortcutRecorder::stopRecording()
{
    m_recording = false;
    releaseKeyboard();
    redraw();
}

bool ShortcutRecorder::take(quint32 keysym, int qtKey, Qt::KeyboardModifiers modifiers)
{
    if (!m_recording)
        return false;
    if (qtKey == Qt::Key_Escape) {
        stopRecording();
        return true;
    }
    // Only the bare key clears. With Ctrl held it falls through and is treated like any other
    // combination.
    if ((qtKey == Qt::Key_Backspace || qtKey == Qt::Key_Delete) && !rolesOf(modifiers)) {
        m_key.reset();
        stopRecording();
        return true;
    }
    // Wait for the key that completes a combination.
    const auto shortcut = shortcutFromKey(keysym, modifiers);
    // The press counts as taken though nothing was stored. Otherwise it would reach QPushButton,
    // where a plain Space clicks the button and would end the recording.
    if (!shortcut)
        return true;
    m_key.set(*shortcut);
    stopRecording();
    return true;
}

void ShortcutRecorder::keyPressEvent(QKeyEvent *event)
{
    if (!take(event->nativeVirtualKey(), event->key(), event->modifiers()))
        QPushButton::keyPressEvent(event);
}

void ShortcutRecorder::focusOutEvent(QFocusEvent *event)
{
    // Leaves the stored shortcut as it was.
    if (m_recording)
        stopRecording();
    QPushButton::focusOutEvent(event);
}

void ShortcutRecorder::redraw()
{
    if (m_recording) {
        setText(recorderText("Type shortcut…"));
        return;
    }
    const QString stored = shortcutText(m_key.get());
    setText(stored.isEmpty() ? recorderText("Record Shortcut") : stored);
}

} // namespace orvane
