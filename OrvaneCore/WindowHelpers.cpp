/*
 * Keeps an action's shortcut as two parts, the key in the shortcut itself and the modifiers in a
 * dynamic property, and composes the shortcut again whenever either setter runs. That lets
 * modifiers wait on an action that has no key yet and outlive a key that is taken away. The
 * remaining functions work out a window's resized frame, trim its title bar buttons and recognise
 * the settings window by its object name.
 */
#include "OrvaneCore/WindowHelpers.h"

#include "Platform/Screens/ScreenProvider.h"

#include <QAction>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWidget>

namespace orvane {

namespace {
constexpr const char *modifierMaskProperty = "keyEquivalentModifierMask";

bool isKey(Qt::Key key)
{
    return key != Qt::Key_unknown && key != Qt::Key(0);
}

Qt::Key keyOf(const QAction &action)
{
    const QKeySequence current = action.shortcut();
    return current.isEmpty() ? Qt::Key(0) : current[0].key();
}

void showShortcut(QAction &action, Qt::Key key)
{
    action.setShortcut(isKey(key) ? QKeySequence(QKeyCombination(keyEquivalentModifierMask(action), key)) : QKeySequence());
}
} // namespace

void setKeyEquivalentModifierMask(QAction &action, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::KeypadModifier) {
        action.setProperty(alternateMenuItemProperty, true);
        // The bit has to go before the mask is stored, or the composed shortcut would ask for a
        // keypad key.
        modifiers &= ~Qt::KeypadModifier;
    }
    action.setProperty(modifierMaskProperty, modifiers.toInt());
    showShortcut(action, keyOf(action));
}

Qt::KeyboardModifiers keyEquivalentModifierMask(const QAction &action)
{
    const QVariant mask = action.property(modifierMaskProperty);
    if (mask.isValid())
        return Qt::KeyboardModifiers::fromInt(mask.toInt());
    const QKeySequence current = action.shortcut();
    return current.isEmpty() ? Qt::NoModifier : current[0].keyboardModifiers();
}

void setKeyEquivalent(QAction &action, Qt::Key key)
{
    // Saved before the shortcut changes: until a mask is stored it is derived from the shortcut,
    // so clearing Ctrl+W first would lose the Ctrl.
    action.setProperty(modifierMaskProperty, keyEquivalentModifierMask(action).toInt());
    showShortcut(action, key);
}

QRectF animatedFrame(const QRectF &current, const QSizeF &size, std::optional<QPointF> origin)
{
    if (origin)
        return QRectF(*origin, size);
    // Half the width difference goes to each side: from x 100 and width 400 to width 300 gives 100
    // + 50 = 150; a wider size moves x left.
    const double x = current.x() + (current.width() - size.width()) * 0.5;
    return QRectF(QPointF(x, current.y()), size);
}

void hideMiniaturizeAndZoomButtons(QWidget *window)
{
    if (!window)
        return;
    Qt::WindowFlags flags = window->windowFlags();
    // With the customize hint Qt adds no default title bar parts, so the title and close button
    // are named explicitly.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    flags &= ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    // Qt hides a visible widget when its flags change, so a window already on screen must be shown
    // again afterwards.
    window->setWindowFlags(flags);
}

bool isSettingsWindow(const QWidget *window)
{
    return window && window->objectName() == QLatin1String(settingsWindowIdentifier);
}

} // namespace orvane
