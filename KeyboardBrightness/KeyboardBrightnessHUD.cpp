#include "KeyboardBrightness/KeyboardBrightnessHUD.h"

#include "KeyboardBrightness/KeyboardBrightnessSettings.h"

#include <algorithm>
#include <cmath>

namespace orvane {

KeyboardBrightnessHUD::KeyboardBrightnessHUD(DisplayID screenID, bool isNotch, ContentFactory content,
                                             KeyboardBacklightModel::Services services, FocusFilterManager &focusFilter,
                                             QObject *parent)
    : QObject(parent), m_screenID(screenID), m_isNotch(isNotch), m_services(std::move(services)), m_focusFilter(focusFilter)
{
    if (content)
        m_content = content(environments());
}

KeyboardBrightnessHUD::~KeyboardBrightnessHUD()
{
    // The content goes first: it may still hold the environment's callbacks.
    delete m_content;
    m_observers.clear();
}

KeyboardBacklightModel &KeyboardBrightnessHUD::model()
{
    if (m_model)
        return *m_model;
    m_model = std::make_unique<KeyboardBacklightModel>(m_screenID, m_isNotch, m_services);
    m_callbacks = BarHUDCallbacks::of<KeyboardBacklightModel>(m_model.get(), &KeyboardBrightnessHUD::dragTo);
    connect(m_model.get(), &KeyboardBacklightModel::changed, this, &KeyboardBrightnessHUD::refresh);
    auto refreshOnChange = [this](const auto &) { refresh(); };
    m_observers.push_back(Keys::keyboardBrightnessDisplayPosition().changes().subscribe(refreshOnChange));
    m_observers.push_back(m_focusFilter.showKeyboardBrightness.changes().subscribe(refreshOnChange));
    return *m_model;
}

void KeyboardBrightnessHUD::dragTo(KeyboardBacklightModel &model, float level)
{
    if (std::isnan(level))
        return;
    const float clamped = std::clamp(level, 0.0f, 1.0f);
    if (KeyboardBacklight *client = model.client())
        client->setBrightness(clamped);
    model.setValue(clamped);
}

void KeyboardBrightnessHUD::setParentEnvironment(const HUDEnvironment &environment)
{
    m_publisher.setWindow(environment);
    refresh();
}

const HUDEnvironment &KeyboardBrightnessHUD::environment()
{
    model();
    if (!m_publisher.published())
        refresh();
    return m_publisher.current();
}

Stream<HUDEnvironment> KeyboardBrightnessHUD::environments()
{
    return m_publisher.stream(this, [this]() -> const HUDEnvironment & { return environment(); });
}

void KeyboardBrightnessHUD::refresh()
{
    if (!m_model)
        return;
    const KeyboardBacklightModel &m = *m_model;
    const BarHUDState state{m.value(), m.visible(), m.overshoot(), Keys::keyboardBrightnessDisplayPosition().get(),
                            m_focusFilter.showKeyboardBrightness.get()};
    if (m_publisher.update(state))
        emit environmentChanged();
}

} // namespace orvane
