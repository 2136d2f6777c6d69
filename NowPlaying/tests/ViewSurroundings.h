#pragma once

#include "Async/tests/ManualClock.h"
#include "NowPlaying/Model/NowPlayingModel.h"
#include "NowPlaying/Views/NowPlayingViewParts.h"
#include "NowPlaying/tests/FakePlayers.h"
#include "OrvaneCore/PermissionsManager.h"
#include "Platform/Accessibility/tests/FakeAccessibilityTrust.h"
#include "Platform/KeySource/tests/FakeKeySource.h"
#include "Platform/Screens/tests/FakeScreenProvider.h"
#include "Platform/SettingsOpener/tests/FakeSettingsOpener.h"
#include "Platform/Shortcuts/tests/FakeShortcutService.h"
#include "Platform/Workspace/tests/InMemoryWorkspace.h"
#include "TestSupport/TestSupport.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace orvane {

// A progress bar standing in for the notch kit's: the model's share played,
// a filled and a half-transparent part of a capsule in the text colour.
// Counts its paints.
class StandInProgressView : public QWidget {
public:
    StandInProgressView(NowPlayingViewModel &model, QWidget *parent) : QWidget(parent), m_model(&model)
    {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    static MediaProgressFactory factory()
    {
        return [](NowPlayingViewModel &model, bool, bool, QWidget *parent) {
            return new StandInProgressView(model, parent);
        };
    }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double h = std::min(5.0, double(height()));
        const QRectF bar(0, (height() - h) / 2, width(), h);
        QPainterPath capsule;
        capsule.addRoundedRect(bar, h / 2, h / 2);
        p.setClipPath(capsule);
        QColor c = m_parentColor();
        p.fillRect(bar, QColor(c.red(), c.green(), c.blue(), 128));
        p.fillRect(QRectF(bar.left(), bar.top(), bar.width() * (m_model ? m_model->progress() : 0), h), c);
    }

private:
    QColor m_parentColor() const
    {
        return parentWidget() && parentWidget()->inherits("orvane::NowPlayingNotchView")
            ? QColor(Qt::white)
            : palette().color(QPalette::WindowText);
    }
    QPointer<NowPlayingViewModel> m_model;
};

// What a now-playing view needs around it: a config home, the manual clock,
// one screen (1, active, 1920 × 1080), the four shortcuts, a workspace
// (shared, so opened apps are recorded), a fake keyboard, and the players of
// both settings, the source set to the specific apps (Music, then Spotify)
// that the tests feed; the wall clock is `start` plus the manual clock's time.
struct ViewSurroundings {
    ViewSurroundings()
    {
        screens.setScreens({FakeScreenProvider::makeScreen(1, QRectF(0, 0, 1920, 1080), true)});
        screens.setMain(1);
        Workspace::setShared(&workspace);
        // Not the default (system-wide): the views' tests play on the two apps.
        Keys::nowPlayingUseScriptingBridge().set(true);
    }
    ~ViewSurroundings() { Workspace::setShared(nullptr); }

    static QDateTime start() { return QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC); }

    NowPlayingViewParts parts()
    {
        NowPlayingViewParts parts;
        parts.clock = &clock.clock;
        parts.progressView = StandInProgressView::factory();
        parts.model = nowPlayingModels(services());
        return parts;
    }

    // What the views' models talk to.
    NowPlayingServices services()
    {
        NowPlayingServices s;
        s.clock = &clock.clock;
        s.keys = &keyManager;
        s.shortcuts = &shortcuts;
        s.workspace = &workspace;
        s.players = [this](bool useScriptablePlayers, ScriptablePlayerApp) {
            if (!useScriptablePlayers)
                return std::vector<PlayerApp>{system.app()};
            return std::vector<PlayerApp>{music.app(), spotify.app()};
        };
        s.now = [this] {
            return start().addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(clock.clock.now()).count());
        };
        return s;
    }

    test::TempConfigHome home;
    ManualClockScope clock;
    FakeScreenProvider screens;
    ScreenProviderScope screenScope{screens};
    FakeShortcutService shortcuts;
    InMemoryWorkspace workspace;
    FakeSettingsOpener opener;
    FakeAccessibilityTrust trust{true};
    PermissionsManager permissions{trust, opener, clock.clock};
    FakeKeyDesk desk;
    KeyManager keyManager{permissions, desk.factory(), clock.clock};
    FakePlayer system{PlayerApp::Source::system}, music{PlayerApp::Source::music}, spotify{PlayerApp::Source::spotify};
};

} // namespace orvane
