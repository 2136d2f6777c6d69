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
    QPointer<AudioModel> weak(m_model.get());
    m_callbacks.value = {[weak] { return weak ? weak->value() : 0.0f; },
                         [weak](const float &v) {
                             if (weak)
                                 weak->setValue(v);
                         }};
    m_callbacks.visible = {[weak] { return weak && weak->visible(); },
                           [weak](const bool &v) {
                               if (weak)
                                   weak->setVisible(v);
                           }};
    m_callbacks.setHideTimeout = [weak](Duration d) {
        if (weak)
            weak->show(d);
    };
    m_callbacks.setValue = [weak](float v) {
        if (weak)
            weak->setVolume(v);
    };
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
    m_parent = environment;
    ++m_parentGeneration;
    refresh();
}

AudioHUD::Inputs AudioHUD::inputs() const
{
    const AudioModel &m = *m_model;
    return {m.value(),
            m.disabled(),
            m.visible(),
            m.overshoot(),
            m.deviceSystemImage(),
            Keys::audioDisplayPosition().get(),
            Keys::showMuteAsEmpty().get(),
            m_focusFilter.showVolume.get(),
            m_parentGeneration};
}

const HUDEnvironment &AudioHUD::environment()
{
    model();
    if (!m_published)
        refresh();
    return m_environment;
}

HUDEnvironment AudioHUD::build(const Inputs &in) const
{
    HUDEnvironment env = m_parent;
    env.hudValueBinding = m_callbacks.value;
    env.hudValue = in.disabled && in.showMuteAsEmpty ? 0.0f : in.value;
    env.hudValueDisabled = in.disabled;
    env.displayAlignment = in.position;
    env.focusVisibility = in.focusVisibility;
    env.hudIsVisible = in.visible;
    env.hudIsVisibleBinding = m_callbacks.visible;
    env.editMode = m_parent.editModeKind == HUDKind::volume;
    env.hudKind = BarHUDKind::volume;
    env.overshoot = in.overshoot;
    env.setHUDHideTimeout = m_callbacks.setHideTimeout;
    env.setHUDValue = m_callbacks.setValue;
    env.altImage = m_altImage;
    return env;
}

Stream<HUDEnvironment> AudioHUD::environments()
{
    QPointer<AudioHUD> weak(this);
    return Stream<HUDEnvironment>(
        [weak](Stream<HUDEnvironment>::ValueFn onValue, Stream<HUDEnvironment>::FinishFn onFinished) {
            if (!weak) {
                if (onFinished)
                    onFinished();
                return Subscription();
            }
            onValue(weak->environment());
            return weak->m_environments.stream().subscribe(onValue, onFinished);
        });
}

// Builds the environment when what it is made of changed, and only then
// publishes it.
void AudioHUD::refresh()
{
    if (!m_model)
        return;
    const Inputs in = inputs();
    if (m_published == in)
        return;
    if (!m_published || m_published->deviceImage != in.deviceImage) {
        m_altImage.reset();
        if (in.deviceImage)
            if (const QIcon icon = in.deviceImage->icon(); !icon.isNull())
                m_altImage = icon;
    }
    m_published = in;
    m_environment = build(in);
    m_environments.send(m_environment);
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
