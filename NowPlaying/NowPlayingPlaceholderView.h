#pragma once

#include "NowPlaying/NowPlayingContentView.h"
#include "NowPlaying/NowPlayingModel.h"
#include "NowPlaying/NowPlayingSettingTypes.h"

#include <memory>

namespace orvane {

class MediaProgressView;

// A stand-in for the notch and the classic now-playing views until they
// exist: it owns the model as they will, shows the track's title and artist
// over the progress bar while the model is visible, asks its window to stay
// while it is, and registers the hide action of the notch view.
class NowPlayingPlaceholderView final : public NowPlayingContentView {
    Q_OBJECT
public:
    NowPlayingPlaceholderView(NowPlayingTheme theme, DisplayID screenID, NowPlayingServices services = {},
                              QWidget *parent = nullptr);
    ~NowPlayingPlaceholderView() override;

    void setEnvironment(const HUDEnvironment &environment) override;
    NowPlayingModel &model() const { return *m_model; }
    WindowVisibilityPreference::Key windowVisibility() const override;
    std::vector<NotchHideAction> hideActions() const override;
    QSize contentSize() const override;

    bool shows() const;
    NowPlayingTheme theme() const { return m_theme; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    const NowPlayingTheme m_theme;
    std::unique_ptr<NowPlayingModel> m_model;
    HUDEnvironment m_environment;
    NotchHideAction m_hide;
    MediaProgressView *m_progress;
};

} // namespace orvane
