#pragma once

#include "Async/Subscription.h"
#include "Orvane/Settings/PushStack.h"
#include "Orvane/Settings/SettingsSection.h"

#include <QWidget>

class QButtonGroup;

namespace orvane {

// The tab's title: "System HUD", "Now Playing".
QString title(StyleSettingsKind kind);
// Where a tab's editor comes in from: System HUD sits left of Now Playing.
PushEdge insertionEdge(StyleSettingsKind kind);

// The two editors the style page and onboarding show: the HUD themes, and
// the now-playing style (empty until that editor exists).
QWidget *hudStyleEditor(bool showSettings, bool showToolbar);
QWidget *nowPlayingStyleEditor(bool showSettings, bool showToolbar);

// The Style page: a "Theme Selection" tab picker in the toolbar switches
// between the HUD theme editor and the now-playing style editor, sliding one
// out and the other in. The tab is stored, so the page reopens on it; only
// the shown editor exists.
class StyleSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit StyleSettingsView(QWidget *parent = nullptr);

    StyleSettingsKind kind() const { return m_kind; }
    void setKind(StyleSettingsKind kind);
    QButtonGroup *tabs() const { return m_tabs; }
    PushStack *editors() const { return m_editors; }

private:
    void follow();

    StyleSettingsKind m_kind;
    QButtonGroup *m_tabs;
    PushStack *m_editors;
    Subscription m_changes;
};

} // namespace orvane
