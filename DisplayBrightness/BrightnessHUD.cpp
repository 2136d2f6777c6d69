#include "DisplayBrightness/BrightnessHUD.h"

#include "DisplayBrightness/BrightnessSettings.h"
#include "Platform/Symbols/SymbolCatalogue.h"

namespace orvane {

BrightnessHUD::BrightnessHUD(DisplayID screenID, bool isNotch, ContentFactory content,
                             BrightnessModel::Services services, FocusFilterManager &focusFilter, QObject *parent)
    : QObject(parent), m_screenID(screenID), m_isNotch(isNotch), m_services(std::move(services)), m_focusFilter(focusFilter)
{
    if (content)
        m_content = content(environments());
}

BrightnessHUD::~BrightnessHUD()
{
    // The content goes first: it may still hold the environment's callbacks.
    delete m_content;
    m_observers.clear();
}

BrightnessModel &BrightnessHUD::model()
{
    if (m_model)
        return *m_model;
    m_model = std::make_unique<BrightnessModel>(m_screenID, m_isNotch, m_services);
    m_callbacks = BarHUDCallbacks::of<BrightnessModel>(m_model.get(), [](BrightnessModel &m, float v) { m.dragTo(v); });
    connect(m_model.get(), &BrightnessModel::changed, this, &BrightnessHUD::refresh);
    auto refreshOnChange = [this](const auto &) { refresh(); };
    m_observers.push_back(Keys::brightnessDisplayPosition().changes().subscribe(refreshOnChange));
    m_observers.push_back(m_focusFilter.showBrightness.changes().subscribe(refreshOnChange));
    return *m_model;
}

void BrightnessHUD::setParentEnvironment(const HUDEnvironment &environment)
{
    m_publisher.setWindow(environment);
    refresh();
}

BrightnessHUD::Inputs BrightnessHUD::inputs() const
{
    const BrightnessModel &m = *m_model;
    return {{m.value(), m.visible(), m.overshoot(), Keys::brightnessDisplayPosition().get(),
             m_focusFilter.showBrightness.get()},
            m.customImage()};
}

const HUDEnvironment &BrightnessHUD::environment()
{
    model();
    if (!m_publisher.published())
        refresh();
    return m_publisher.current();
}

HUDEnvironment BrightnessHUD::build(const HUDEnvironment &window, const Inputs &in) const
{
    // hudValueDisabled keeps its default: brightness is never shown disabled.
    HUDEnvironment env = barHUDEnvironment(window, BarHUDKind::brightness, in.bar, m_callbacks);
    env.altImage = m_altImage;
    return env;
}

Stream<HUDEnvironment> BrightnessHUD::environments()
{
    return m_publisher.stream(this, [this]() -> const HUDEnvironment & { return environment(); });
}

void BrightnessHUD::refresh()
{
    if (!m_model)
        return;
    const Inputs in = inputs();
    const auto &published = m_publisher.published();
    if (!published || published->customImage != in.customImage) {
        m_altImage.reset();
        // The catalogue's table only: a name nobody draws shows the sun.
        if (in.customImage)
            if (const QIcon icon = SymbolCatalogue::shared().image(*in.customImage); !icon.isNull())
                m_altImage = icon;
    }
    if (m_publisher.update(in))
        emit environmentChanged();
}

} // namespace orvane
