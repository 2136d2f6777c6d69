#pragma once

#include "Audio/AudioModel.h"
#include "OrvaneCore/FocusFilterManager.h"
#include "OrvaneCore/HUDEnvironment.h"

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
    // published again only when they change.
    struct Inputs {
        float value = 0;
        bool disabled = false;
        bool visible = false;
        bool overshoot = false;
        std::optional<DeviceImage> deviceImage;
        Alignment position;
        bool showMuteAsEmpty = true;
        bool focusVisibility = true;
        int parentGeneration = 0;
        bool operator==(const Inputs &) const = default;
    };
    // The model's callbacks, made once with it.
    struct Callbacks {
        Binding<float> value;
        Binding<bool> visible;
        EnvironmentCallback<void(Duration)> setHideTimeout;
        EnvironmentCallback<void(float)> setValue;
    };
    Inputs inputs() const;
    void refresh();
    HUDEnvironment build(const Inputs &in) const;
    void followNowPlaying(bool follow);

    const DisplayID m_screenID;
    const bool m_isNotch;
    AudioModel::Services m_services;
    FocusFilterManager &m_focusFilter;
    std::unique_ptr<AudioModel> m_model;
    HUDEnvironment m_parent;
    int m_parentGeneration = 0;
    Callbacks m_callbacks;
    std::optional<Inputs> m_published;
    std::optional<QIcon> m_altImage; // the published deviceImage's
    HUDEnvironment m_environment;
    Channel<HUDEnvironment> m_environments;
    QObject *m_content = nullptr;

    std::vector<Subscription> m_observers;
    Subscription m_nowPlayingFollow;
};

} // namespace orvane
