#include "Audio/AudioHUD.h"

#include "Audio/AudioSettings.h"
#include "Platform/NotificationCenter/NotificationCenter.h"

namespace orvane {

AudioHUD::AudioHUD(DisplayID screenID, bool isNotch, ContentFactory content, AudioModel::Services services,
                   FocusFilterManager &focusFilter, QObject *parent)
    : QObject(parent), m_screenID(screenID), m_isNotch(isNotch), m_services(std::move(services)), m_focusFilter(focusFilter)
{
    if (content)
        m_content = content(environments());
}

AudioHUD::~AudioHUD()
{
    // The content goes first: it may still hold the environment's callbacks.
    delete m_content;
    m_nowPlayingFollow.cancel();
    m_observers.clear();
}

AudioModel &AudioHUD::model()
{
    if (m_model)
        return *m_model;
    m_model = std::make_unique<AudioModel>(m_screenID, m_isNotch, m_services);
    m_callbacks = BarHUDCallbacks::of<AudioModel>(m_model.get(), [](AudioModel &m, float v) { m.setVolume(v); });
    connect(m_model.get(), &AudioModel::changed, this, &AudioHUD::refresh);
    auto refreshOnChange = [this](const auto &) { refresh(); };
    m_observers.push_back(Keys::audioDisplayPosition().changes().subscribe(refreshOnChange));
    m_observers.push_back(Keys::showMuteAsEmpty().changes().subscribe(refreshOnChange));
    m_observers.push_back(m_focusFilter.showVolume.changes().subscribe(refreshOnChange));
    m_observers.push_back(
        Keys::showOnNowPlayingShow().values().subscribe([this](bool follow) { followNowPlaying(follow); }));
    return *m_model;
}

void AudioHUD::setParentEnvironment(const HUDEnvironment &environment)
{
    m_publisher.setWindow(environment);
    refresh();
}

AudioHUD::Inputs AudioHUD::inputs() const
{
    const AudioModel &m = *m_model;
    return {{m.value(), m.visible(), m.overshoot(), Keys::audioDisplayPosition().get(), m_focusFilter.showVolume.get()},
            m.disabled(),
            m.deviceSystemImage(),
            Keys::showMuteAsEmpty().get()};
}

const HUDEnvironment &AudioHUD::environment()
{
    model();
    if (!m_publisher.published())
        refresh();
    return m_publisher.current();
}

HUDEnvironment AudioHUD::build(const HUDEnvironment &window, const Inputs &in) const
{
    HUDEnvironment env = barHUDEnvironment(window, BarHUDKind::volume, in.bar, m_callbacks);
    env.hudValue = in.disabled && in.showMuteAsEmpty ? 0.0f : in.bar.value;
    env.hudValueDisabled = in.disabled;
    env.altImage = m_altImage;
    return env;
}

Stream<HUDEnvironment> AudioHUD::environments()
{
    return m_publisher.stream(this, [this]() -> const HUDEnvironment & { return environment(); });
}

// Builds the environment when what it is made of changed, and only then
// publishes it.
void AudioHUD::refresh()
{
    if (!m_model)
        return;
    const Inputs in = inputs();
    const auto &published = m_publisher.published();
    if (!published || published->deviceImage != in.deviceImage) {
        m_altImage.reset();
        if (in.deviceImage)
            if (const QIcon icon = in.deviceImage->icon(); !icon.isNull())
                m_altImage = icon;
    }
    if (m_publisher.update(in))
        emit environmentChanged();
}

void AudioHUD::followNowPlaying(bool follow)
{
    m_nowPlayingFollow.cancel();
    if (!follow)
        return;
    // Every container follows, whatever screen it serves.
    m_nowPlayingFollow = NotificationCenter::defaultCenter()
                             .notifications(QString::fromLatin1(nowPlayingIsShown))
                             .subscribe([this](const Notification &n) {
                                 const auto duration
                                     = durationFromUserInfo(n.userInfo.value(QStringLiteral("duration")));
                                 if (duration && m_model)
                                     m_model->show(*duration);
                             });
}

} // namespace orvane
