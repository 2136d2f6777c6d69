#pragma once

#include "Audio/AudioModel.h"
#include "OrvaneCore/BarHUDEntries.h"
#include "OrvaneCore/FocusFilterManager.h"
#include "OrvaneCore/HUDEnvironmentPublisher.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace orvane {

// Joins one screen's volume model to the theme's HUD view: owns the model,
// turns its state and the volume settings into the HUD environment the view
// reads, and lets the volume HUD follow the now-playing HUD when asked to.
// Draws nothing, so it is no widget: the environment is built once per
// change and kept, and its callbacks are made once with the model.
class AudioHUD : public QObject {
    Q_OBJECT
public:
    // Builds what reads the environment (the theme's view, or whatever stands
    // in for it), from the stream: the current one at once, then each new
    // one. The container deletes it first when it goes.
    using ContentFactory = std::function<QObject *(Stream<HUDEnvironment> environment)>;

    AudioHUD(DisplayID screenID, bool isNotch, ContentFactory content, AudioModel::Services services = {},
             FocusFilterManager &focusFilter = FocusFilterManager::shared(), QObject *parent = nullptr);
    ~AudioHUD() override;

    // What the window hands down: its own entries and editModeKind.
    void setParentEnvironment(const HUDEnvironment &environment);

    // The model, made on first use (the first render) and kept as long as
    // the container.
    AudioModel &model();
    QObject *content() const { return m_content; }

    // The environment written on the content right now.
    const HUDEnvironment &environment();
    // The current environment, then every changed one.
    Stream<HUDEnvironment> environments();

signals:
    void environmentChanged();

private:
    // The values the written entries are made of; the environment is
    // published again only when they (or the window's entries) change.
    struct Inputs {
        BarHUDState bar;
        bool disabled = false;
        std::optional<DeviceImage> deviceImage;
        bool showMuteAsEmpty = true;
        bool operator==(const Inputs &) const = default;
    };
    Inputs inputs() const;
    void refresh();
    HUDEnvironment build(const HUDEnvironment &window, const Inputs &in) const;
    void followNowPlaying(bool follow);

    const DisplayID m_screenID;
    const bool m_isNotch;
    AudioModel::Services m_services;
    FocusFilterManager &m_focusFilter;
    std::unique_ptr<AudioModel> m_model;
    BarHUDCallbacks m_callbacks;
    std::optional<QIcon> m_altImage; // the published deviceImage's
    HUDEnvironmentPublisher<Inputs> m_publisher{
        [this](const HUDEnvironment &window, const Inputs &in) { return build(window, in); }};
    QObject *m_content = nullptr;

    std::vector<Subscription> m_observers;
    Subscription m_nowPlayingFollow;
};

} // namespace orvane
