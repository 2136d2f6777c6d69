#pragma once

#include "Loggable/Loggable.h"
#include "Orvane/SettingsSplitView.h"

#include <QPointer>

namespace orvane {

class AppDelegate;

// The settings window's place in the app: made when asked for, brought to
// the front when it exists, and gone when closed (so its pages are made anew
// the next time). Its edit-mode requests set the app delegate's editMode,
// which it clears again when the window goes.
class SettingsScene : public Loggable<SettingsScene> {
public:
    static QString identifier() { return QStringLiteral("SettingsWindow"); }

    explicit SettingsScene(AppDelegate &delegate);
    ~SettingsScene();

    void open();
    SettingsSplitView *window() const { return m_window; }

private:
    AppDelegate &m_delegate;
    QPointer<SettingsSplitView> m_window;
};

} // namespace orvane
