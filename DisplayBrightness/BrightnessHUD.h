#pragma once

#include "DisplayBrightness/BrightnessModel.h"
#include "OrvaneCore/BarHUDEntries.h"
#include "OrvaneCore/FocusFilterManager.h"
#include "OrvaneCore/HUDEnvironmentPublisher.h"

#include <QObject>

#include <functional>
#include <memory>

namespace orvane {

// Joins one screen's display-brightness model to the theme's HUD view: owns
// the model and turns its state and the position setting into the HUD
// environment the view reads. A drag changes this screen's display through
// the model (BrightnessModel::dragTo); the symbol an outside app names
// replaces the sun glyph, looked up in the symbol catalogue only, so a name
// from outside never reaches a file path. Draws nothing.
class BrightnessHUD : public QObject {
    Q_OBJECT
public:
    // Builds what reads the environment from the stream: the current one at
    // once, then each new one. The container deletes it first when it goes.
    using ContentFactory = std::function<QObject *(Stream<HUDEnvironment> environment)>;

    BrightnessHUD(DisplayID screenID, bool isNotch, ContentFactory content, BrightnessModel::Services services = {},
                  FocusFilterManager &focusFilter = FocusFilterManager::shared(), QObject *parent = nullptr);
    ~BrightnessHUD() override;

    // What the window hands down: its own entries and editModeKind.
    void setParentEnvironment(const HUDEnvironment &environment);

    // The model, made on first use (the first render) and kept as long as
    // the container.
    BrightnessModel &model();
    QObject *content() const { return m_content; }

    // The environment written on the content right now.
    const HUDEnvironment &environment();
    // The current environment, then every changed one.
    Stream<HUDEnvironment> environments();

signals:
    void environmentChanged();

private:
    struct Inputs {
        BarHUDState bar;
        std::optional<QString> customImage;
        bool operator==(const Inputs &) const = default;
    };
    Inputs inputs() const;
    void refresh();
    HUDEnvironment build(const HUDEnvironment &window, const Inputs &in) const;

    const DisplayID m_screenID;
    const bool m_isNotch;
    BrightnessModel::Services m_services;
    FocusFilterManager &m_focusFilter;
    std::unique_ptr<BrightnessModel> m_model;
    BarHUDCallbacks m_callbacks;
    std::optional<QIcon> m_altImage; // the published customImage's
    HUDEnvironmentPublisher<Inputs> m_publisher{
        [this](const HUDEnvironment &window, const Inputs &in) { return build(window, in); }};
    QObject *m_content = nullptr;
    std::vector<Subscription> m_observers;
};

} // namespace orvane
