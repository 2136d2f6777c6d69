#include "OrvaneCore/WindowHelpers.h"

#include "Platform/Screens/ScreenProvider.h"

#include <QAction>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWidget>

namespace orvane {

void setKeyEquivalentModifierMask(QAction &action, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::KeypadModifier) {
        action.setProperty(alternateMenuItemProperty, true);
        modifiers &= ~Qt::KeypadModifier;
    }
    const QKeySequence current = action.shortcut();
    const QKeyCombination key = current.isEmpty() ? QKeyCombination() : current[0];
    if (key.key() != Qt::Key_unknown && key.key() != Qt::Key(0))
        action.setShortcut(QKeySequence(QKeyCombination(modifiers, key.key())));
}

QRectF animatedFrame(const QRectF &current, const QSizeF &size, std::optional<QPointF> origin)
{
    if (origin)
        return QRectF(*origin, size);
    const double x = current.x() + (current.width() - size.width()) * 0.5;
    return QRectF(QPointF(x, current.y()), size);
}

void setFrameAnimated(QWidget *window, const QSizeF &size, std::optional<QPointF> origin)
{
    if (!window)
        return;
    const QScreen *primary = QGuiApplication::primaryScreen();
    const QRectF p = primary ? QRectF(primary->geometry()) : QRectF();
    const QRectF current = ScreenGeometry::toBottomLeft(window->geometry(), p);
    const QRect target = ScreenGeometry::fromBottomLeft(animatedFrame(current, size, origin), p).toRect();
    auto *animation = new QPropertyAnimation(window, "geometry", window);
    animation->setDuration(200);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void hideMiniaturizeAndZoomButtons(QWidget *window)
{
    if (!window)
        return;
    Qt::WindowFlags flags = window->windowFlags();
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    flags &= ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    window->setWindowFlags(flags);
}

bool isSettingsWindow(const QWidget *window)
{
    return window && window->objectName() == QLatin1String(settingsWindowIdentifier);
}

} // namespace orvane
