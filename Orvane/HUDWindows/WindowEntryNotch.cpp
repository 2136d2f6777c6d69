/*
 * Builds the column of items hanging below a screen's notch and keeps it in step with settings,
 * theme and environment. WindowEntryNotch::rebuild() creates and deletes the items; settings
 * changes, setResolved() and setEnvironment() all end there, and it keeps items that are still
 * wanted. Environment and frame go down through the root to Content and its layers. Sizes come
 * back up: a layer emits changed, then Content republishes the now-playing size and emits
 * contentChanged. The bar HUDs read that size from the shared geometry namespace for their row
 * width. Nothing is built before an environment with a screen arrives.
 */
#include "Orvane/HUDWindows/WindowEntryNotch.h"

#include "Audio/AudioSettings.h"
#include "DisplayBrightness/BrightnessSettings.h"
#include "KeyboardBrightness/KeyboardBrightnessSettings.h"
#include "NotchTheme/NotchLayout.h"
#include "NowPlaying/Model/NowPlayingSettings.h"
#include "NowPlaying/Views/NowPlayingContentView.h"
#include "Orvane/HUDWindows/NowPlayingLayer.h"
#include "Orvane/HUDWindows/SingleHUD.h"
#include "OrvaneCore/FocusFilterManager.h"

#include <array>

namespace orvane {

namespace {
// The key under which Content publishes the now-playing size and NotchBarHUDLayer looks it up;
// both sides must use the same one.
const QString notchSizeGeometry = QStringLiteral("NotchSize");
constexpr double rowHeight = 35;
// Room around the row for the blur of its transition.
constexpr int transitionMargin = 24;

// Ties an index of Content's m_huds to its kind, and so fixes the order of the rows from top to
// bottom. i must be below 3, as nothing checks it.
BarHUDKind kindAt(std::size_t i)
{
    static constexpr std::array<BarHUDKind, 3> order
        = {BarHUDKind::volume, BarHUDKind::brightness, BarHUDKind::keyboardBrightness};
    return order[i];
}

bool isEnabled(BarHUDKind kind)
{
    switch (kind) {
    case BarHUDKind::volume: return Keys::volumeHudEnabled().get();
    case BarHUDKind::brightness: return Keys::brightnessEnabled().get();
    case BarHUDKind::keyboardBrightness: return Keys::keyboardBrightnessEnabled().get();
    }
    return false;
}
} // namespace

// ---- NotchBarHUDLayer ----

NotchBarHUDLayer::NotchBarHUDLayer(SharedHUDState &shared, BarHUDKind kind, std::unique_ptr<BarHUDContainer> container,
                                   HUDView *themeView, std::shared_ptr<const GeometryNamespace> geometry,
                                   Transform transform, QObject *parent)
    : HUDNode(parent),
      m_kind(kind),
      m_container(std::move(container)),
      m_presenter(std::make_unique<SingleHUDPresenter>(shared, true, themeView, *this)),
      m_geometry(std::move(geometry)),
      m_transform(std::move(transform))
{
    // A container change resends the whole environment, while a state change sends the HUD state
    // alone, which is the cheaper path for key presses.
    m_container->setOnChange([this] { push(); });
    m_container->setOnStateChange([this] { push(false); });
}

NotchBarHUDLayer::~NotchBarHUDLayer()
{
    // Both callbacks capture this, so they are cleared before anything is torn down. With
    // m_hasParent false, a push() triggered while the presenter goes returns at once instead of
    // using it.
    m_container->setOnChange({});
    m_container->setOnStateChange({});
    m_hasParent = false;
    m_presenter.reset();
}

void NotchBarHUDLayer::setEnvironment(const HUDEnvironment &environment)
{
    // The container gets the parent's entries first, because push() reads the merged result back
    // from it. Until this has run once, push() does nothing.
    m_container->setParentEnvironment(environment);
    m_hasParent = true;
    push();
}

// Sends the container's current values to the presenter, passing them through the transform on the
// way. The request for a whole push is kept in m_pushWhole, outside the call, and is cleared by
// the run that serves it.
void NotchBarHUDLayer::push(bool whole)
{
    if (!m_hasParent)
        return;
    // A whole push asked for while a state push runs is not lost.
    m_pushWhole = m_pushWhole || whole;
    m_push.run([this] {
        if (std::exchange(m_pushWhole, false)) {
            HUDEnvironment env = m_container->environment();
            env.geometryNamespace = m_geometry;
            if (m_transform) {
                // The transform works on a copy of the state, so the result has to be written back
                // into env before the presenter gets it.
                HUDState state = hudState(env);
                m_transform(state, env);
                setHUDState(env, state);
            }
            m_presenter->setEnvironment(env);
            return;
        }
        // The transform needs a window environment here too; the one the presenter already holds
        // is used, as only the state has changed.
        HUDState state = m_container->state();
        if (m_transform)
            m_transform(state, m_presenter->environment());
        m_presenter->setState(state);
    });
    // While shown, each push is reported, since the row's width may differ. While hidden, only the
    // step from shown to hidden is, so pushes to a hidden HUD cause no layout.
    const bool shown = m_presenter->shouldShow();
    if (shown != m_shown || shown) {
        m_shown = shown;
        emit changed();
    }
}

void NotchBarHUDLayer::place(QWidget *host, const QRect &frame)
{
    HUDNode::place(host, frame);
    m_presenter->setHost(host);
    // The presenter gets more room than the row itself: a row of 200 by 35 becomes 248 by 83,
    // starting 24 further left and up. contentSize() leaves the margin out, so rows still stack
    // without gaps.
    m_presenter->setGeometry(frame.adjusted(-transitionMargin, -transitionMargin, transitionMargin, transitionMargin));
}

QSizeF NotchBarHUDLayer::contentSize() const
{
    // An empty size is how a hidden HUD tells Content to give it no space.
    if (!m_presenter->shouldShow())
        return {};
    const HUDEnvironment &env = m_presenter->environment();
    // Stays unset while no now-playing size is published; notchRowWidth() is then given only the
    // environment's notch values.
    std::optional<QSizeF> published;
    if (m_geometry)
        published = m_geometry->sourceSize(notchSizeGeometry);
    return QSizeF(notchRowWidth(env.notchSize, env.notchWidth, published), rowHeight);
}

// ---- the panel's content ----

// The now-playing view and the notch HUDs, one under the other.
class WindowEntryNotch::Content final : public NotchContentNode {
public:
    explicit Content(std::shared_ptr<GeometryNamespace> ns) : m_namespace(std::move(ns)) {}
    ~Content() override
    {
        // The namespace is shared with WindowEntryNotch and outlives this object, so a size left
        // in it would still be found by the next content's HUDs.
        m_namespace->removeSource(notchSizeGeometry);
        // The layers report to hosts above; they go before those.
        delete m_nowPlaying;
        for (NotchBarHUDLayer *&hud : m_huds)
            delete std::exchange(hud, nullptr);
    }

    NowPlayingLayer *m_nowPlaying = nullptr;
    std::array<NotchBarHUDLayer *, 3> m_huds{};
    // One place per item, in the order of sizes(): index 0 is the now-playing view, 1 to 3 are the
    // HUDs.
    std::array<QRect, 4> m_lastRects{};
    std::optional<HUDEnvironment> m_environment;

    void adopt(NowPlayingLayer *layer)
    {
        m_nowPlaying = layer;
        connect(layer, &NowPlayingLayer::changed, this, [this] { itemChanged(); });
    }
    void adopt(std::size_t i, NotchBarHUDLayer *layer)
    {
        m_huds[i] = layer;
        connect(layer, &NotchBarHUDLayer::changed, this, [this] { itemChanged(); });
    }

    void setEnvironment(const HUDEnvironment &environment) override
    {
        m_environment = environment;
        // Published before the HUDs get their environment, so that a width they work out during
        // the push uses the current now-playing size.
        publishSize();
        if (m_nowPlaying) {
            HUDEnvironment env = environment;
            // Only the now-playing view gets the focus filter's answer. A change of that filter
            // reaches it through rebuild(), which sends the environment again.
            env.focusFilterAllowed = FocusFilterManager::shared().showNowPlaying.get();
            m_nowPlaying->setEnvironment(env);
        }
        for (NotchBarHUDLayer *hud : m_huds)
            if (hud)
                hud->setEnvironment(environment);
    }

    // Always four entries, with an empty size for an absent or hidden item, so that an index means
    // the same item here, in m_lastRects and in place().
    std::vector<QSizeF> sizes() const
    {
        std::vector<QSizeF> out;
        out.push_back(m_nowPlaying ? m_nowPlaying->contentSize() : QSizeF());
        for (NotchBarHUDLayer *hud : m_huds)
            out.push_back(hud ? hud->contentSize() : QSizeF());
        return out;
    }

    QSizeF contentSize() const override
    {
        QSizeF total(0, 0);
        // The column is as wide as its widest item and as high as all of them together: 300 by 100
        // above 200 by 35 gives 300 by 135. Empty sizes must be skipped, because a default QSizeF
        // is -1 by -1 and would shrink the sum.
        for (const QSizeF &s : sizes())
            if (!s.isEmpty())
                total = QSizeF(std::max(total.width(), s.width()), total.height() + s.height());
        return total;
    }

    bool sizeIsMoving() const override
    {
        return m_nowPlaying && m_nowPlaying->content() && m_nowPlaying->content()->sizeIsMoving();
    }

    int childCount() const override
    {
        int n = m_nowPlaying ? 1 : 0;
        for (NotchBarHUDLayer *hud : m_huds)
            n += hud ? 1 : 0;
        return n;
    }

    // Leading-aligned, one under the other; a hidden item keeps its last
    // place while its view goes.
    void place(QWidget *host, const QRect &frame) override
    {
        HUDNode::place(host, frame);
        const std::vector<QSizeF> all = sizes();
        double y = frame.top();
        for (std::size_t i = 0; i < all.size(); ++i) {
            // Only visible items move y on. With the top at 0, a now-playing height of 100 and
            // volume hidden, brightness lands at 100, directly below the now-playing view.
            if (!all[i].isEmpty()) {
                m_lastRects[i] = QRectF(frame.left(), y, all[i].width(), all[i].height()).toRect();
                y += all[i].height();
            }
            HUDNode *item = i == 0 ? static_cast<HUDNode *>(m_nowPlaying) : m_huds[i - 1];
            if (item)
                item->place(host, m_lastRects[i]);
        }
    }

private:
    // The size is published before the signal, so whoever lays out in response reads row widths
    // that already fit the new now-playing size.
    void itemChanged()
    {
        publishSize();
        emit contentChanged();
    }
    // The now-playing view in the notch is the source of the notch's size,
    // which the notch HUDs take as their width while it shows.
    void publishSize()
    {
        const QSizeF size = m_nowPlaying ? m_nowPlaying->contentSize() : QSizeF();
        if (size.isEmpty())
            m_namespace->removeSource(notchSizeGeometry);
        else
            m_namespace->setSource(notchSizeGeometry, size);
    }

    std::shared_ptr<GeometryNamespace> m_namespace;
};

// ---- WindowEntryNotch ----

WindowEntryNotch::WindowEntryNotch(SharedHUDState &shared, HUDComponents &components, QObject *parent, Clock &clock)
    : HUDNode(parent), m_shared(shared), m_components(components), m_clock(clock)
{
    // The new value is ignored: rebuild() reads all the settings itself, so one handler serves the
    // five subscriptions.
    auto rebuildOnChange = [this](const auto &) { rebuild(); };
    m_settings.push_back(Keys::nowPlayingEnabled().changes().subscribe(rebuildOnChange));
    m_settings.push_back(Keys::volumeHudEnabled().changes().subscribe(rebuildOnChange));
    m_settings.push_back(Keys::brightnessEnabled().changes().subscribe(rebuildOnChange));
    m_settings.push_back(Keys::keyboardBrightnessEnabled().changes().subscribe(rebuildOnChange));
    m_settings.push_back(FocusFilterManager::shared().showNowPlaying.changes().subscribe(rebuildOnChange));
}

WindowEntryNotch::~WindowEntryNotch()
{
    // Deleted here rather than left to QObject's child cleanup, which would run after this class's
    // members are gone, while the layers' transforms still read them through this.
    delete m_root;
}

void WindowEntryNotch::setResolved(Theme theme, NowPlayingTheme nowPlayingTheme)
{
    m_theme = theme;
    m_nowPlayingTheme = nowPlayingTheme;
    rebuild();
}

void WindowEntryNotch::setEnvironment(const HUDEnvironment &environment)
{
    m_environment = environment;
    rebuild();
}

void WindowEntryNotch::place(QWidget *host, const QRect &frame)
{
    HUDNode::place(host, frame);
    if (m_root)
        m_root->place(host, frame);
}

bool WindowEntryNotch::showsNowPlaying() const
{
    return Keys::nowPlayingEnabled().get() && m_nowPlayingTheme == NowPlayingTheme::notch;
}

NowPlayingLayer *WindowEntryNotch::nowPlaying() const
{
    return m_content ? m_content->m_nowPlaying : nullptr;
}

std::vector<NotchBarHUDLayer *> WindowEntryNotch::huds() const
{
    std::vector<NotchBarHUDLayer *> out;
    if (m_content)
        for (NotchBarHUDLayer *hud : m_content->m_huds)
            if (hud)
                out.push_back(hud);
    return out;
}

NotchBarHUDLayer *WindowEntryNotch::hud(BarHUDKind kind) const
{
    for (NotchBarHUDLayer *hud : huds())
        if (hud->kind() == kind)
            return hud;
    return nullptr;
}

// Brings the tree in line with the current settings, theme and environment. It can run at any time
// and repeatedly: missing items are made, unwanted ones deleted, and the rest keep their models.
void WindowEntryNotch::rebuild()
{
    if (!m_environment || !m_environment->screenID) {
        // The content goes with the root, so m_content only has to be cleared, and both pointers
        // are null or set together.
        delete std::exchange(m_root, nullptr);
        m_content = nullptr;
        return;
    }
    const DisplayID screenID = *m_environment->screenID;
    if (!m_root) {
        m_content = new Content(m_namespace);
        m_root = new NotchWindowEntry(m_content, this, m_clock);
    }
    const bool nowPlaying = showsNowPlaying();
    if (nowPlaying && !m_content->m_nowPlaying) {
        // The factory may return null; the slot then stays empty and the next rebuild asks again.
        if (NowPlayingContentView *view = m_components.makeNowPlayingView(NowPlayingTheme::notch, screenID)) {
            auto *layer = new NowPlayingLayer(view, m_content);
            m_content->adopt(layer);
        }
    } else if (!nowPlaying) {
        delete std::exchange(m_content->m_nowPlaying, nullptr);
    }
    const bool notchTheme = m_theme == Theme::notch;
    // Positioning the notch in the settings previews every notch HUD, unless
    // the now-playing view has the notch.
    auto transform = [this](HUDState &state, const HUDEnvironment &window) {
        // The transform runs at each push and asks showsNowPlaying() then, so it follows later
        // setting changes without being replaced.
        state.alignment = Alignment::center();
        if (!showsNowPlaying())
            state.editMode = state.editMode || window.editModeKind == HUDKind::notch;
    };
    for (std::size_t i = 0; i < m_content->m_huds.size(); ++i) {
        const BarHUDKind kind = kindAt(i);
        NotchBarHUDLayer *&slot = m_content->m_huds[i];
        if (!notchTheme || !isEnabled(kind)) {
            delete std::exchange(slot, nullptr);
            continue;
        }
        if (!slot)
            if (auto container = m_components.makeContainer(kind, screenID, true))
                m_content->adopt(i,
                                 new NotchBarHUDLayer(m_shared, kind, std::move(container),
                                                      m_components.makeThemeView(Theme::notch), m_namespace, transform,
                                                      m_content));
    }
    // Nothing in the notch: no panel either.
    if (m_content->childCount() == 0) {
        delete std::exchange(m_root, nullptr);
        m_content = nullptr;
        return;
    }
    // Layers that were kept must run the transform again, as its answer may have changed with the
    // now-playing setting alone. New layers have no environment yet and skip this.
    for (NotchBarHUDLayer *hud : huds())
        hud->refresh();
    m_root->setEnvironment(*m_environment);
    // A root made just now has never been placed, so it gets the host and frame this node was last
    // given.
    m_root->place(host(), frame());
    emit m_content->contentChanged();
}

} // namespace orvane
