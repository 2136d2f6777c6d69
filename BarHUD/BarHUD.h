#pragma once

#include "BarHUD/BarHUDModel.h"
#include "OrvaneCore/Alignment.h"
#include "OrvaneCore/BarHUDEntries.h"
#include "OrvaneCore/FocusFilterManager.h"
#include "OrvaneCore/HUDEnvironmentPublisher.h"
#include "Platform/Settings/Key.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace orvane {

// What every bar-HUD container tells whoever holds it, whatever its model.
class BarHUD : public QObject {
    Q_OBJECT
public:
    // Builds what reads the environment (the theme's view, or whatever stands
    // in for it), from the stream: the current one at once, then each new
    // one. The container deletes it first when it goes.
    using ContentFactory = std::function<QObject *(Stream<HUDEnvironment> environment)>;

    using QObject::QObject;

    // Whether the last environmentChanged changed only the HUD state (the
    // model's value, visibility, glyph...): the window's entries and the
    // callbacks stayed, and a view that has them needs only state().
    bool stateOnlyChange() const { return m_stateOnlyChange; }

signals:
    void environmentChanged();

protected:
    bool m_stateOnlyChange = false;
};

// Joins one screen's bar-HUD model to the theme's HUD view: owns the model,
// made on first use (the first render) and kept as long as the container, and
// writes the shared entries (value, visibility, overshoot, kind, edit mode,
// the kind's position setting and Focus switch, the callbacks into the
// model) over the window's. A kind adds the values its own entries are made
// of (Extras) and writes those entries. The environment is built once per
// change of what it is made of, and only then published. Draws nothing.
template <class Model, class Extras = std::monostate>
class BarHUDOf : public BarHUD {
public:
    // What tells the kinds' containers apart.
    struct Kind {
        BarHUDKind kind;
        const Key<Alignment> &position;
        Published<bool> FocusFilterManager::*focusSwitch;
        // The theme's drag to a level.
        void (*drag)(Model &model, float level);
    };

    ~BarHUDOf() override
    {
        // The content goes first: it may still hold the environment's callbacks.
        delete m_content;
        m_observers.clear();
    }

    // What the window hands down: its own entries and editModeKind.
    void setParentEnvironment(const HUDEnvironment &environment)
    {
        m_publisher.setWindow(environment);
        refresh();
    }

    // The model, made on first use and kept as long as the container.
    Model &model()
    {
        if (m_model)
            return *m_model;
        m_model = std::make_unique<Model>(m_screenID, m_isNotch, m_services);
        m_callbacks = BarHUDCallbacks::of<Model>(m_model.get(), m_kind.drag);
        QObject::connect(m_model.get(), &Model::changed, this, [this] { refresh(); });
        observe(m_kind.position.changes());
        observe((m_focusFilter.*m_kind.focusSwitch).changes());
        modelMade();
        return *m_model;
    }
    QObject *content() const { return m_content; }

    // The environment written on the content right now.
    const HUDEnvironment &environment()
    {
        model();
        if (!m_publisher.published())
            refresh();
        return m_publisher.current();
    }
    // The HUD state of environment().
    const HUDState &state()
    {
        environment();
        return m_publisher.state();
    }
    // The current environment, then every changed one.
    Stream<HUDEnvironment> environments()
    {
        return m_publisher.stream(this, [this]() -> const HUDEnvironment & { return environment(); });
    }

protected:
    BarHUDOf(DisplayID screenID, bool isNotch, typename Model::Services services, FocusFilterManager &focusFilter,
             Kind kind, QObject *parent)
        : BarHUD(parent),
          m_screenID(screenID),
          m_isNotch(isNotch),
          m_services(std::move(services)),
          m_focusFilter(focusFilter),
          m_kind(kind)
    {}

    // Builds the content; the kind's constructor calls it last, once the
    // kind can answer for its entries.
    void makeContent(const ContentFactory &content)
    {
        if (content)
            m_content = content(environments());
    }

    virtual Extras extras(const Model &) const { return {}; }
    // A change of the extras (from previous, none before the first), before
    // the environment is built from them.
    virtual void extrasChanged(const Extras * /*previous*/, const Extras &) {}
    // Writes the kind's own entries.
    virtual void write(HUDState &, const Extras &) const {}
    // The model was just made: what else the kind follows.
    virtual void modelMade() {}

    // Publishes again when a value of stream changes.
    template <class T>
    void observe(const Stream<T> &stream)
    {
        m_observers.push_back(stream.subscribe([this](const T &) { refresh(); }));
    }
    Model *existingModel() const { return m_model.get(); }

    // Builds the environment when what it is made of changed, and only then
    // publishes it.
    void refresh()
    {
        if (!m_model)
            return;
        const Model &m = *m_model;
        const Inputs in{
            {m.value(), m.visible(), m.overshoot(), m_kind.position.get(), (m_focusFilter.*m_kind.focusSwitch).get()},
            extras(m)};
        const auto &published = m_publisher.published();
        if (!published || published->extras != in.extras)
            extrasChanged(published ? &published->extras : nullptr, in.extras);
        if (m_publisher.update(in)) {
            m_stateOnlyChange = m_publisher.stateOnly();
            emit environmentChanged();
        }
    }

private:
    struct Inputs {
        BarHUDState bar;
        Extras extras;
        bool operator==(const Inputs &) const = default;
    };

    HUDEnvironment build(const HUDEnvironment &window, const Inputs &in) const
    {
        HUDEnvironment env = barHUDEnvironment(window, m_kind.kind, in.bar, m_callbacks);
        HUDState state = hudState(env);
        write(state, in.extras);
        setHUDState(env, state);
        return env;
    }
    HUDState buildState(const HUDEnvironment &window, const Inputs &in) const
    {
        HUDState state = barHUDState(window, m_kind.kind, in.bar);
        write(state, in.extras);
        return state;
    }

    const DisplayID m_screenID;
    const bool m_isNotch;
    typename Model::Services m_services;
    FocusFilterManager &m_focusFilter;
    const Kind m_kind;
    std::unique_ptr<Model> m_model;
    BarHUDCallbacks m_callbacks;
    HUDEnvironmentPublisher<Inputs> m_publisher{
        [this](const HUDEnvironment &window, const Inputs &in) { return build(window, in); },
        [this](const HUDEnvironment &window, const Inputs &in) { return buildState(window, in); }};
    QObject *m_content = nullptr;
    std::vector<Subscription> m_observers;
};

} // namespace orvane
