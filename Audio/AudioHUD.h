#pragma once

#include "Audio/AudioModel.h"
#include "OrvaneCore/FocusFilterManager.h"
#include "OrvaneCore/HUDEnvironment.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace orvane {

// Joins one screen's volume model to the theme's HUD view: owns the model,
// turns its state and the volume settings into the HUD environment the view
// reads, and lets the volume HUD follow the now-playing HUD when asked to.
// Draws nothing itself.
class AudioHUD : public QWidget {
    Q_OBJECT
public:
    // Builds the theme's view. It reads its environment from the stream: the
    // current one at once, then each new one.
    using ContentFactory = std::function<QWidget *(Stream<HUDEnvironment> environment, QWidget *parent)>;

    AudioHUD(DisplayID screenID, bool isNotch, ContentFactory content, AudioModel::Services services = {},
             FocusFilterManager &focusFilter = FocusFilterManager::shared(), QWidget *parent = nullptr);
    ~AudioHUD() override;

    // What the window hands down: its own entries and editModeKind.
    void setParentEnvironment(const HUDEnvironment &environment);

    // The model, made on first use (the first render) and kept as long as
    // the container.
    AudioModel &model();
    QWidget *content() const { return m_content; }

    // The environment written on the content right now.
    HUDEnvironment environment();
    // The current environment, then every changed one.
    Stream<HUDEnvironment> environments();

signals:
    void environmentChanged();

protected:
    void showEvent(QShowEvent *event) override;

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
    Inputs inputs() const;
    void refresh();
    void followNowPlaying(bool follow);

    const DisplayID m_screenID;
    const bool m_isNotch;
    AudioModel::Services m_services;
    FocusFilterManager &m_focusFilter;
    std::unique_ptr<AudioModel> m_model;
    HUDEnvironment m_parent;
    int m_parentGeneration = 0;
    std::optional<Inputs> m_published;
    Channel<HUDEnvironment> m_environments;
    QWidget *m_content = nullptr;

    std::vector<Subscription> m_observers;
    Subscription m_nowPlayingFollow;
};

} // namespace orvane
