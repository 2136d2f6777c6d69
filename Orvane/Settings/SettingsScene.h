#pragma once

#include "Async/Stream.h"
#include "Loggable/Loggable.h"
#include "Orvane/Settings/SettingsSplitView.h"

#include <QPointer>

#include <optional>

namespace orvane {

// The settings window's place in the app: made when asked for, brought to
// the front when it exists, and gone when closed (so its pages are made anew
// the next time). Its edit-mode requests set editMode (the app delegate's,
// which outlives the scene), and it clears it again when the window goes.
class SettingsScene : public Loggable<SettingsScene> {
public:
    static QString identifier() { return QStringLiteral("SettingsWindow"); }

    explicit SettingsScene(Published<std::optional<HUDKind>> &editMode);
    ~SettingsScene();

    void open();
    SettingsSplitView *window() const { return m_window; }

private:
    Published<std::optional<HUDKind>> &m_editMode;
    QPointer<SettingsSplitView> m_window;
};

} // namespace orvane
