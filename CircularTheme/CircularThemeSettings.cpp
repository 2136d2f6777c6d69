/*
 * Stores the Circular theme's options as typed keys and builds the page that edits them. One macro
 * list defines the keys and feeds the name test, while a snapshot function reads their current
 * values into a plain struct. On the page, a user's choice is written straight to its key, and the
 * store's change signal then brings the radio groups and pickers back in line with what is stored.
 * Each of those controls leaves a refresh function in a shared list, which is run once at
 * construction and again after a change to one of this theme's keys.
 */
#include "CircularTheme/CircularThemeSettings.h"

#include "Helpers/SettingsRows.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orvane {

// Each entry gives the value type, the key's name and its default. A new entry reaches the
// definitions and isKey() by itself, but the header's declaration, the CircularSettings member and
// the line in read() have to be added by hand.
#define ORVANE_CIRCULAR_THEME_KEYS(X)                                                                                  \
    X(bool, circularThemeUseDot, true)                                                                                 \
    X(CircleStyle, circularThemeCircleStyle, CircleStyle::labeled)                                                     \
    X(bool, circularThemeUseAccentColor, false)                                                                        \
    X(CircleColorScheme, circularThemeColorScheme, CircleColorScheme::automatic)                                       \
    X(int, circularThemeHighContrast, 3)                                                                               \
    X(ThemeSize, circularThemeSize, ThemeSize::normal)                                                                 \
    X(bool, circularThemeShowOutputDeviceIcon, true)

namespace Keys {
ORVANE_CIRCULAR_THEME_KEYS(ORVANE_DEFINE_KEY)
} // namespace Keys

CircularSettings CircularSettings::read()
{
    // The values are matched to the struct's members by position. Swapping two bool entries would
    // still compile and exchange the settings silently, so this order must follow the header.
    return {Keys::circularThemeUseDot().get(),
            Keys::circularThemeCircleStyle().get(),
            Keys::circularThemeUseAccentColor().get(),
            Keys::circularThemeColorScheme().get(),
            Keys::circularThemeHighContrast().get(),
            Keys::circularThemeSize().get(),
            Keys::circularThemeShowOutputDeviceIcon().get()};
}

bool CircularSettings::isKey(const QString &name)
{
// The name becomes a string literal and the variadic part swallows the default. The macro supplies
// the comma that separates the list's elements.
#define ORVANE_KEY_NAME(Type, name, ...) QStringLiteral(#name),
    static const QStringList names = {ORVANE_CIRCULAR_THEME_KEYS(ORVANE_KEY_NAME)};
#undef ORVANE_KEY_NAME
    return names.contains(name);
}

namespace {
QString text(const char *english)
{
    // The strings are looked up in the fixed "CircularTheme" context, so translations must be
    // filed under that name.
    return QCoreApplication::translate("CircularTheme", english);
}

// Choices of a key's value, as radio buttons or a picker, that show the key
// again when it changes.
template <class T>
class KeyChoice {
public:
    KeyChoice(const Key<T> &key, std::vector<std::pair<QString, T>> options) : key(key), options(std::move(options)) {}
    int index() const
    {
        const T current = key.get();
        for (size_t i = 0; i < options.size(); ++i)
            if (options[i].second == current)
                return int(i);
        // Reached when the stored value equals none of the options; both kinds of control have to
        // cope with -1.
        return -1;
    }
    Key<T> key;
    std::vector<std::pair<QString, T>> options;
};

template <class T>
QWidget *radioGroup(KeyChoice<T> choice, QWidget *parent, std::vector<std::function<void()>> &refreshers)
{
    auto *box = new QWidget(parent);
    box->setObjectName(choice.key.name());
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *group = new QButtonGroup(box);
    for (size_t i = 0; i < choice.options.size(); ++i) {
        auto *button = new QRadioButton(choice.options[i].first, box);
        // The button's id is its option index, which lets the click handler and the refresher
        // index the options without a lookup.
        group->addButton(button, int(i));
        layout->addWidget(button);
    }
    // idClicked comes from a click and not from setChecked(), so a refresh does not write the key
    // again.
    QObject::connect(group, &QButtonGroup::idClicked, box,
                     [choice](int id) { choice.key.set(choice.options[id].second); });
    refreshers.push_back([group, choice] {
        // For index -1 there is no such button, and the group keeps the check mark it had.
        if (auto *b = group->button(choice.index()))
            b->setChecked(true);
    });
    return box;
}

template <class T>
QWidget *picker(KeyChoice<T> choice, QWidget *parent, std::vector<std::function<void()>> &refreshers)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(choice.key.name());
    for (const auto &option : choice.options)
        box->addItem(option.first);
    // activated is sent for a user's choice, even of the entry already shown, and not for
    // setCurrentIndex().
    QObject::connect(box, &QComboBox::activated, box, [choice](int i) { choice.key.set(choice.options[i].second); });
    refreshers.push_back([box, choice] {
        // Keeps currentIndexChanged quiet while the stored value is copied in. An index of -1
        // leaves the box with no entry selected.
        const QSignalBlocker block(box);
        box->setCurrentIndex(choice.index());
    });
    return box;
}
} // namespace

CircularThemeSettings::CircularThemeSettings(QWidget *parent) : QWidget(parent)
{
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    std::vector<std::function<void()>> refreshers;
    auto row = [&](const char *label, QWidget *control) {
        rows->addWidget(labelledRow(new QLabel(text(label), this), control, this));
    };

    row("Style",
        radioGroup(KeyChoice<bool>(Keys::circularThemeUseDot(), {{text("Line"), false}, {text("Dot"), true}}), this,
                   refreshers));
    std::vector<std::pair<QString, CircleStyle>> styles;
    for (CircleStyle s : allCircleStyles)
        styles.emplace_back(description(s), s);
    row("Label Style", picker(KeyChoice<CircleStyle>(Keys::circularThemeCircleStyle(), styles), this, refreshers));
    std::vector<std::pair<QString, CircleColorScheme>> schemes;
    for (CircleColorScheme s : allCircleColorSchemes)
        schemes.emplace_back(description(s), s);
    row("Color Scheme", picker(KeyChoice<CircleColorScheme>(Keys::circularThemeColorScheme(), schemes), this, refreshers));
    rows->addWidget(new KeyToggle(Keys::circularThemeUseAccentColor(), text("Use Accent Color"), this));
    row("Size",
        radioGroup(KeyChoice<ThemeSize>(Keys::circularThemeSize(),
                                        {{text("Normal"), ThemeSize::normal}, {text("Larger"), ThemeSize::larger}}),
                   this, refreshers));
    rows->addWidget(new KeyToggle(Keys::circularThemeShowOutputDeviceIcon(), text("Show Output Device (Audio Only)"), this));
    row("Contrast", new StepperControl(Keys::circularThemeHighContrast(), {1, 5}, true, 70, this));

    // Runs before the subscription so that the controls start on the stored values; without it no
    // radio button would be checked until the first change.
    for (const auto &refresh : refreshers)
        refresh();
    // The list is captured by value because the local one dies with the constructor. The pointers
    // inside it belong to children of this page, and m_changes, being a member, is destroyed
    // before QWidget deletes those children.
    m_changes = SettingsStore::standard().changedKeys().subscribe([this, refreshers](const QString &key) {
        if (CircularSettings::isKey(key))
            for (const auto &refresh : refreshers)
                refresh();
    });
}

} // namespace orvane
