/*
 * Translates toolbar and reorder options into Qt values and applies tweaks to one wrapped view.
 * listReorderControlVisibility() takes its mode from reorderDragDropMode() and changes an item
 * view in place, while accessoryBar() builds a new frame and moves the view and the bar into it.
 */
#include "ViewTweaks/HiddenViewModifier.h"

#include <QFrame>
#include <QVBoxLayout>

namespace ViewTweaks {

std::optional<bool> toolbarVisibleInFullScreen(FullScreenToolbarBehavior behavior)
{
    switch (behavior) {
    case FullScreenToolbarBehavior::showsWithWindow: return true;
    case FullScreenToolbarBehavior::showsWithMenuBar: return false;
    case FullScreenToolbarBehavior::automatic: return std::nullopt;
    }
    // Only a value outside the enumerators gets here; it counts as automatic.
    return std::nullopt;
}

std::optional<QAbstractItemView::DragDropMode> reorderDragDropMode(ListAccessoryVisibility visibility, bool editing)
{
    switch (visibility) {
    case ListAccessoryVisibility::always: return QAbstractItemView::InternalMove;
    case ListAccessoryVisibility::editing:
        return editing ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop;
    case ListAccessoryVisibility::automatic: return std::nullopt;
    }
    return std::nullopt;
}

QWidget *HiddenViewModifier::accessoryBar(QWidget *bar) const
{
    // The frame starts without a parent, so the caller owns it; adding the view and the bar to its
    // layout reparents both.
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("accessoryBarFrame"));
    frame->setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    // The guarded pointer is null once the view is deleted; the frame then holds just the rule and
    // the bar.
    if (m_content) {
        // The frame draws the border once around both.
        if (auto *framed = qobject_cast<QFrame *>(m_content.data()))
            framed->setFrameShape(QFrame::NoFrame);
        column->addWidget(m_content, 1);
    }
    auto *rule = new QFrame(frame);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    column->addWidget(rule);
    // A name the caller chose is kept. The bar must not be null.
    bar->setObjectName(bar->objectName().isEmpty() ? QStringLiteral("accessoryBar") : bar->objectName());
    column->addWidget(bar);
    return frame;
}

QWidget *HiddenViewModifier::listReorderControlVisibility(ListAccessoryVisibility visibility, bool editing) const
{
    auto *view = qobject_cast<QAbstractItemView *>(m_content.data());
    if (!view)
        return m_content;
    // An empty mode (automatic) leaves the view's own settings alone; editing visibility outside
    // editing gives NoDragDrop, which switches dragging off.
    if (const auto mode = reorderDragDropMode(visibility, editing)) {
        view->setDragDropMode(*mode);
        view->setDefaultDropAction(Qt::MoveAction);
        view->setDragEnabled(*mode != QAbstractItemView::NoDragDrop);
    }
    return view;
}

} // namespace ViewTweaks
