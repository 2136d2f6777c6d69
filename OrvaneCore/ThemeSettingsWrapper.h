#pragma once

#include "Async/Subscription.h"
#include "OrvaneCore/HUDEnvironment.h"
#include "OrvaneCore/HUDModelTypes.h"
#include "Platform/Settings/Key.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QVBoxLayout;

namespace orvane {

class MyPicker;

// Edits a setting that may differ between screens with and without a notch
// by handing a plain single-value editor a binding of one value. What that
// binding reads and writes is decided from the setting as it is stored:
// joined (all) edits the one value, split (separate) edits the value of the
// screen kind chosen in the picker; every write stores the whole setting.
//
// The "All Displays" switch starts on when both kinds have equal values and
// afterwards changes only by the user: on joins the setting with the notched
// value, off splits it with the notched value for both. The layout follows
// the stored case, not the switch. The chosen screen kind starts at "With
// Notch" and survives joining and splitting.
template <class T>
class ThemeSettingsController {
public:
    using Setting = ThemeDisplayBehavior<T>;

    ThemeSettingsController(std::function<Setting()> read, std::function<void(const Setting &)> write)
        : m_read(std::move(read)), m_write(std::move(write))
    {
        const Setting s = m_read();
        m_syncDisplays = s.value(ThemeOption::withNotch) == s.value(ThemeOption::withoutNotch);
    }

    // The picker between the screen kinds shows while the setting is split.
    bool showsPicker() const { return !m_read().isAll(); }
    ThemeOption option() const { return m_option; }
    void setOption(ThemeOption option) { m_option = option; }

    bool syncDisplays() const { return m_syncDisplays; }
    void setSyncDisplays(bool on)
    {
        if (on == m_syncDisplays)
            return;
        m_syncDisplays = on;
        const T notched = m_read().value(ThemeOption::withNotch);
        m_write(on ? Setting::all(notched) : Setting::separate(notched, notched));
    }

    // The value the content edits, read now, and the write that stores it
    // with the other screen kind's value as read now.
    T editedValue() const
    {
        const Setting s = m_read();
        return s.isAll() ? *s.allValue() : s.value(m_option);
    }
    void writeEdited(const T &value)
    {
        const Setting s = m_read();
        if (s.isAll())
            m_write(Setting::all(value));
        else if (m_option == ThemeOption::withNotch)
            m_write(Setting::separate(value, s.separateValues()->withoutNotch));
        else
            m_write(Setting::separate(s.separateValues()->withNotch, value));
    }

private:
    std::function<Setting()> m_read;
    std::function<void(const Setting &)> m_write;
    bool m_syncDisplays = true;
    ThemeOption m_option = ThemeOption::withNotch;
};

// The view of a ThemeSettingsController: the screen-kind picker while split,
// then the content, rebuilt whenever the setting changes; with a toolbar, the
// "All Displays" switch.
class ThemeSettingsWrapper : public QWidget {
    Q_OBJECT
public:
    // What the view needs of a controller, whatever its value type.
    struct Editor {
        std::function<bool()> showsPicker;
        std::function<ThemeOption()> option;
        std::function<void(ThemeOption)> setOption;
        std::function<bool()> syncDisplays;
        std::function<void(bool)> setSyncDisplays;
        std::function<QWidget *(QWidget *parent)> buildContent;
        // Calls rebuild after each change of the edited setting; without
        // one, after any change of the app's settings.
        std::function<Subscription(QObject *owner, std::function<void()> rebuild)> observe;
    };

    ThemeSettingsWrapper(Editor editor, bool showToolbar, QWidget *parent = nullptr);

    // For a setting held by a key; content builds the single-value editor.
    template <class T>
    static ThemeSettingsWrapper *make(const Key<ThemeDisplayBehavior<T>> &key, bool showToolbar,
                                      std::function<QWidget *(Binding<T>, QWidget *)> content, QWidget *parent = nullptr)
    {
        auto controller = std::make_shared<ThemeSettingsController<T>>(
            [&key] { return key.get(); }, [&key](const ThemeDisplayBehavior<T> &v) { key.set(v); });
        Editor e;
        e.showsPicker = [controller] { return controller->showsPicker(); };
        e.option = [controller] { return controller->option(); };
        e.setOption = [controller](ThemeOption o) { controller->setOption(o); };
        e.syncDisplays = [controller] { return controller->syncDisplays(); };
        e.setSyncDisplays = [controller](bool on) { controller->setSyncDisplays(on); };
        e.buildContent = [controller, content](QWidget *parent) {
            Binding<T> edited{[controller] { return controller->editedValue(); },
                              [controller](const T &v) { controller->writeEdited(v); }};
            return content(edited, parent);
        };
        // Only the setting itself rebuilds: the content's own controls write
        // other keys, and must not be rebuilt under the pointer while they do.
        e.observe = [&key](QObject *owner, std::function<void()> rebuild) {
            QPointer<QObject> guard(owner);
            return key.changes().subscribe([guard, rebuild](const ThemeDisplayBehavior<T> &) {
                if (guard)
                    QMetaObject::invokeMethod(guard.data(), rebuild, Qt::QueuedConnection);
            });
        };
        return new ThemeSettingsWrapper(std::move(e), showToolbar, parent);
    }

    // Builds the layout again from the stored setting.
    void rebuild();
    QCheckBox *allDisplaysSwitch() const { return m_allDisplays; }
    MyPicker *picker() const { return m_picker; }

private:
    Editor m_editor;
    QVBoxLayout *m_layout;
    QCheckBox *m_allDisplays = nullptr;
    MyPicker *m_picker = nullptr;
    QWidget *m_content = nullptr;
    Subscription m_changes;
};

} // namespace orvane
