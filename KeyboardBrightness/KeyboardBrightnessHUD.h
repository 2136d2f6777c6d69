#pragma once

#include "KeyboardBrightness/KeyboardBacklightModel.h"
#include "OrvaneCore/BarHUDEntries.h"
#include "OrvaneCore/FocusFilterManager.h"
#include "OrvaneCore/HUDEnvironmentPublisher.h"

#include <QObject>

#include <functional>
#include <memory>

namespace orvane {

// Joins one screen's keyboard-backlight model to the theme's HUD view: owns
// the model and turns its state and the position setting into the HUD
// environment the view reads. A drag sets the backlight to the dragged
// level (clamped to 0...1; NaN, which an unsized view can give, is refused)
// and shows it, whichever screen is preferred. Themes draw their own
// keyboard glyph: no image replaces it. Draws nothing.
class KeyboardBrightnessHUD : public QObject {
    Q_OBJECT
public:
    // Builds what reads the environment from the stream: the current one at
    // once, then each new one. The container deletes it first when it goes.
    using ContentFactory = std::function<QObject *(Stream<HUDEnvironment> environment)>;

    KeyboardBrightnessHUD(DisplayID screenID, bool isNotch, ContentFactory content,
                          KeyboardBacklightModel::Services services = {},
                          FocusFilterManager &focusFilter = FocusFilterManager::shared(), QObject *parent = nullptr);
    ~KeyboardBrightnessHUD() override;

    // What the window hands down: its own entries and editModeKind.
    void setParentEnvironment(const HUDEnvironment &environment);

    // The model, made on first use (the first render) and kept as long as
    // the container.
    KeyboardBacklightModel &model();
    QObject *content() const { return m_content; }

    // The environment written on the content right now.
    const HUDEnvironment &environment();
    // The current environment, then every changed one.
    Stream<HUDEnvironment> environments();

    // The drag setter the theme is handed.
    static void dragTo(KeyboardBacklightModel &model, float level);

signals:
    void environmentChanged();

private:
    void refresh();

    const DisplayID m_screenID;
    const bool m_isNotch;
    KeyboardBacklightModel::Services m_services;
    FocusFilterManager &m_focusFilter;
    std::unique_ptr<KeyboardBacklightModel> m_model;
    BarHUDCallbacks m_callbacks;
    HUDEnvironmentPublisher<BarHUDState> m_publisher{[this](const HUDEnvironment &window, const BarHUDState &state) {
        return barHUDEnvironment(window, BarHUDKind::keyboardBrightness, state, m_callbacks);
    }};
    QObject *m_content = nullptr;
    std::vector<Subscription> m_observers;
};

} // namespace orvane
