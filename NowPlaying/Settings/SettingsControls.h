#pragma once

#include "Async/Subscription.h"
#include "NowPlaying/Settings/NowPlayingSettingsRules.h"
#include "OrvaneCore/SettingsViews.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <functional>

namespace orvane {

// A switch bound to one setting: shows it, writes every click at once, and
// follows changes made elsewhere.
class BoundToggle : public QCheckBox {
    Q_OBJECT
public:
    BoundToggle(const QString &text, Binding<bool> value, QWidget *parent = nullptr);
    // Bound straight to a key.
    static BoundToggle *forKey(const QString &text, const Key<bool> &key, QWidget *parent = nullptr)
    {
        return new BoundToggle(text, keyBinding(key), parent);
    }
    void redraw();

private:
    Binding<bool> m_value;
    Subscription m_changes;
};

// A pop-up picker over a fixed list of options, bound to one setting. The
// options are matched by value, not by position; a stored value that is no
// option shows no selection.
class BoundPicker : public QComboBox {
    Q_OBJECT
public:
    BoundPicker(const QStringList &texts, std::function<int()> selectedIndex, std::function<void(int)> choose,
                QWidget *parent = nullptr);

    template <class T>
    static BoundPicker *make(const std::vector<SettingOption<T>> &options, Binding<T> value, QWidget *parent = nullptr)
    {
        QStringList texts;
        for (const auto &option : options)
            texts << option.text;
        auto selected = [options, value] {
            const T current = value.get();
            for (size_t i = 0; i < options.size(); ++i)
                if (options[i].value == current)
                    return int(i);
            return -1;
        };
        auto choose = [options, value](int i) { value.set(options.at(size_t(i)).value); };
        return new BoundPicker(texts, selected, choose, parent);
    }
    void redraw();

private:
    std::function<int()> m_selectedIndex;
    Subscription m_changes;
};

// A label beside its control, the control pushed to the trailing edge.
QWidget *labelledRow(const QString &label, QWidget *control, QWidget *parent = nullptr);

} // namespace orvane
