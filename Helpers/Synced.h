#pragma once

#include "OrvaneCore/HUDEnvironment.h"
#include "Platform/Settings/Key.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace orvane {

// A binding that reads and writes a settings key.
template <class T>
Binding<T> keyBinding(const Key<T> &key)
{
    return {[key] { return key.get(); }, [key](const T &v) { key.set(v); }};
}

// One of the things a synced setting exists once for: its title (also its
// identity) and the binding to its value.
template <class T>
struct SyncedSource {
    QString title;
    Binding<T> value;
};

// A settings section that edits one setting held once per source, either
// with one control that sets every source at once or with one control per
// source; the "Sync" switch in its header chooses. It reads and writes only
// through the bindings it is handed. It opens synced when every source holds
// the first one's value; switching "Sync" on writes the first source's value
// into every other one, switching it off writes nothing.
class Synced : public QWidget {
    Q_OBJECT
public:
    // Makes a control: no title and the shared binding while synced, else a
    // source's title and its own binding.
    template <class T>
    using Content = std::function<QWidget *(const std::optional<QString> &title, Binding<T> value, QWidget *parent)>;

    // sources must hold at least one.
    template <class T>
    Synced(const QString &title, std::vector<SyncedSource<T>> sources, Content<T> content, QWidget *parent = nullptr);

    bool isSynced() const { return m_synced; }
    void setSynced(bool on);
    QCheckBox *syncSwitch() const { return m_switch; }
    // The controls shown now, in source order.
    const std::vector<QWidget *> &controls() const { return m_controls; }

private:
    void build(const QString &title, bool allEqual);
    void showControls();

    int m_count = 0;
    std::function<void()> m_spreadFirst;
    std::function<QWidget *(int index, QWidget *parent)> m_make; // index -1: the shared control
    bool m_synced = true;
    QCheckBox *m_switch = nullptr;
    QVBoxLayout *m_rows = nullptr;
    std::vector<QWidget *> m_controls;
};

template <class T>
Synced::Synced(const QString &title, std::vector<SyncedSource<T>> sources, Content<T> content, QWidget *parent)
    : QWidget(parent)
{
    auto shared = std::make_shared<const std::vector<SyncedSource<T>>>(std::move(sources));
    m_count = int(shared->size());
    m_spreadFirst = [shared] {
        const T first = shared->front().value.get();
        for (size_t i = 1; i < shared->size(); ++i)
            (*shared)[i].value.set(first);
    };
    m_make = [shared, content = std::move(content)](int index, QWidget *parent) {
        if (index >= 0)
            return content((*shared)[index].title, (*shared)[index].value, parent);
        Binding<T> all{[shared] { return shared->front().value.get(); },
                       [shared](const T &v) {
                           for (const auto &s : *shared)
                               s.value.set(v);
                       }};
        return content(std::nullopt, std::move(all), parent);
    };
    bool allEqual = true;
    for (const auto &s : *shared)
        allEqual = allEqual && s.value.get() == shared->front().value.get();
    build(title, allEqual);
}

} // namespace orvane
