/*
 * Holds the Classic HUD's stored settings and the page that edits them. One macro list defines the
 * keys and also yields the names isKey() compares with; read() gathers their values into a
 * ClassicSettings, and migrateClassicThemeSettings() carries values over from older keys. The
 * page's toggles and pickers are bound to the same keys. A change in the store comes back to the
 * page through a subscription, which makes the pickers show the stored values again.
 */
#include "ClassicTheme/ClassicThemeSettings.h"

#include "Helpers/SettingsRows.h"
#include "Helpers/Synced.h"
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/Migration.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

// Each entry gives type, name and default. The list is expanded twice, for the key definitions and
// for the names in isKey(), so a new entry is known to both at once; read() has to be extended by
// hand.
#define ORVANE_CLASSIC_THEME_KEYS(X)                                                                                   \
    X(bool, classicThemeShowIcon, true)                                                                                \
    X(Edge, classicThemeAudioIconPlacement, Edge::leading)                                                             \
    X(Edge, classicThemeBrightnessIconPlacement, Edge::leading)                                                        \
    X(Edge, classicThemeKbBrightnessIconPlacement, Edge::leading)                                                      \
    X(HorizontalAlignment, classicThemeAudioInnerAlignment, HorizontalAlignment::leading)                              \
    X(HorizontalAlignment, classicThemeBrightnessInnerAlignment, HorizontalAlignment::leading)                         \
    X(HorizontalAlignment, classicThemeKbBrightnessInnerAlignment, HorizontalAlignment::leading)                       \
    X(bool, classicThemeShowOutputDeviceIcon, true)                                                                    \
    X(bool, classicThemeTwofingerDrag, false)                                                                          \
    X(bool, classicThemeDraggable, true)                                                                               \
    X(bool, classicThemeUseAccentColor, false)

namespace Keys {
ORVANE_CLASSIC_THEME_KEYS(ORVANE_DEFINE_KEY)
} // namespace Keys

// Takes a snapshot: later changes in the store don't reach it, and the caller has to read again.
ClassicSettings ClassicSettings::read()
{
    ClassicSettings s;
    s.showIcon = Keys::classicThemeShowIcon().get();
    // Audio, display brightness, keyboard brightness: this list and the one below share that
    // order, and a swap would give one bar another's setting.
    s.iconPlacement = {Keys::classicThemeAudioIconPlacement().get(), Keys::classicThemeBrightnessIconPlacement().get(),
                       Keys::classicThemeKbBrightnessIconPlacement().get()};
    s.innerAlignment = {Keys::classicThemeAudioInnerAlignment().get(), Keys::classicThemeBrightnessInnerAlignment().get(),
                        Keys::classicThemeKbBrightnessInnerAlignment().get()};
    s.showOutputDeviceIcon = Keys::classicThemeShowOutputDeviceIcon().get();
    s.twofingerDrag = Keys::classicThemeTwofingerDrag().get();
    s.draggable = Keys::classicThemeDraggable().get();
    s.useAccentColor = Keys::classicThemeUseAccentColor().get();
    // Belongs to the core settings and not to the list above, which is why isKey() names it
    // separately.
    s.reduceTranslucency = Keys::reduceTranslucency().get();
    return s;
}

bool ClassicSettings::isKey(const QString &name)
{
    // Plain names: making the keys here would announce their defaults to the
    // very change handlers that ask.
#define ORVANE_KEY_NAME(Type, name, ...) QStringLiteral(#name),
    // Built once, on the first call. Each entry expands to its quoted name and a comma, so
    // classicThemeDraggable becomes "classicThemeDraggable", and the last name can follow
    // directly. The macro's "..." swallows the default.
    static const QStringList names = {ORVANE_CLASSIC_THEME_KEYS(ORVANE_KEY_NAME) QStringLiteral("reduceTranslucency")};
#undef ORVANE_KEY_NAME
    return names.contains(name);
}

namespace {
// Next to the bar or not, and flipped to the other side or not: the edge
// whose raw value is 2 × flipped + next-to-bar.
void migratePlacement(const char *nextToBar, const char *flipped, const Key<Edge> &placement)
{
    const OptionalKey<bool> flippedKey{QString::fromLatin1(flipped)};
    migrateSetting(OptionalKey<bool>(QString::fromLatin1(nextToBar)), placement, [&flippedKey](bool next) {
        // A flipped key without a stored value counts as not flipped.
        const bool isFlipped = flippedKey.persistent().value_or(false);
        // Not flipped and next to the bar gives 2 × 0 + 1 = 1; flipped and next to it gives 2 × 1
        // + 1 = 3. This ties the conversion to the raw values of Edge, so renumbering that enum
        // would change migrated placements.
        return Edge(2 * int(isFlipped) + int(next));
    });
}
} // namespace

void migrateClassicThemeSettings()
{
    // The old keys hold a full two-way alignment, of which just the horizontal part is kept.
    migrateSetting(OptionalKey<Alignment>("audioBarFillAlignment"), Keys::classicThemeAudioInnerAlignment(),
                   &Alignment::horizontal);
    migrateSetting(OptionalKey<Alignment>("brightnessBarFillAlignment"), Keys::classicThemeBrightnessInnerAlignment(),
                   &Alignment::horizontal);
    migrateSetting(OptionalKey<Alignment>("keyboardBrightnessBarFillAlignment"),
                   Keys::classicThemeKbBrightnessInnerAlignment(), &Alignment::horizontal);
    // One key takes all three: the last old key that holds a value wins.
    migrateSetting(OptionalKey<bool>("showAudioIcon"), Keys::classicThemeShowIcon());
    // The order of these calls decides the result: with true under the audio key, false under this
    // one and nothing under the keyboard key, the icon ends up hidden.
    migrateSetting(OptionalKey<bool>("showBrightnessIcon"), Keys::classicThemeShowIcon());
    migrateSetting(OptionalKey<bool>("showKeyboardBrightnessIcon"), Keys::classicThemeShowIcon());
    migratePlacement("showAudioIconNextToBar", "audioIconPlacementFlipped", Keys::classicThemeAudioIconPlacement());
    migratePlacement("showBrightnessIconNextToBar", "brightnessIconPlacementFlipped",
                     Keys::classicThemeBrightnessIconPlacement());
    migratePlacement("showKeyboardBrightnessIconNextToBar", "keyboardBrightnessIconPlacementFlipped",
                     Keys::classicThemeKbBrightnessIconPlacement());
}

namespace {
// Looks the text up in the "ClassicTheme" context and gives back the English when there is no
// translation.
QString text(const char *english)
{
    return QCoreApplication::translate("ClassicTheme", english);
}

// A picker over a few values of an enum, bound both ways; refresh() shows
// the binding's value again.
class BindingPicker : public QComboBox {
public:
    // The constructor alone is a template. It wraps the binding in functions that deal in int, so
    // the class itself doesn't depend on T and pickers of different enums can be found and
    // refreshed as one type.
    template <class T>
    BindingPicker(const std::vector<std::pair<QString, T>> &options, Binding<T> binding, QWidget *parent)
        : QComboBox(parent), m_get([binding] { return int(binding.get()); })
    {
        // The enum's number is kept as item data, so reading and writing go by value and the order
        // of the options is free.
        for (const auto &[label, value] : options)
            addItem(label, int(value));
        // activated comes from a choice by the user and not from setCurrentIndex(), so showing a
        // value doesn't write it back to the store.
        connect(this, &QComboBox::activated, this,
                [this, binding](int index) { binding.set(T(itemData(index).toInt())); });
        // Has to come after the items are added, or there would be nothing to select.
        refresh();
    }
    void refresh()
    {
        // Keeps the index change quiet for other listeners as well.
        const QSignalBlocker block(this);
        // A value that isn't among the options gives -1, which leaves the box without a selection.
        setCurrentIndex(findData(m_get()));
    }

private:
    std::function<int()> m_get;
};

// "Show icon [Above|Below|To the left of|To the right of] the <source> bar."
QWidget *iconRow(const std::optional<QString> &source, Binding<Edge> placement, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *toggle = new KeyToggle(Keys::classicThemeShowIcon(), text("Show icon"), row);
    layout->addWidget(toggle);
    auto *picker = new BindingPicker(std::vector<std::pair<QString, Edge>>{{text("Above"), Edge::top},
                                                                           {text("Below"), Edge::bottom},
                                                                           {text("To the left of"), Edge::leading},
                                                                           {text("To the right of"), Edge::trailing}},
                                     placement, row);
    // toggled reports changes and not the present state, so the picker's first state is set by
    // hand.
    picker->setEnabled(toggle->isChecked());
    QObject::connect(toggle, &QCheckBox::toggled, picker, &QWidget::setEnabled);
    layout->addWidget(picker);
    layout->addWidget(new QLabel(text("the ") + source.value_or(QString()) + text(" bar."), row));
    layout->addStretch();
    return row;
}

QWidget *alignmentRow(const std::optional<QString> &source, Binding<HorizontalAlignment> alignment, QWidget *parent)
{
    // With the source "Audio" the title reads "Position of Inner Bar for Audio"; without a source
    // it stops before "for".
    const QString title = text("Position of Inner Bar ") + (source ? text("for ") + *source : QString());
    // Each label names two ends because the panel can be turned. At the right middle a quarter
    // turn anticlockwise brings the left end to the bottom. At the left middle the turn is
    // clockwise and would bring it to the top, so the layout swaps leading and trailing there, and
    // "Left / Bottom" holds in both places.
    auto *picker = new BindingPicker(
        std::vector<std::pair<QString, HorizontalAlignment>>{{text("Left / Bottom"), HorizontalAlignment::leading},
                                                             {text("Center"), HorizontalAlignment::center},
                                                             {text("Right / Top"), HorizontalAlignment::trailing}},
        alignment, parent);
    return labelledRow(new QLabel(title, parent), picker, parent);
}
} // namespace

// Stacks four toggles and two sections. The widgets are created with this page or one of its rows
// as parent, so Qt deletes them along with it.
ClassicThemeSettings::ClassicThemeSettings(QWidget *parent) : QWidget(parent)
{
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(new KeyToggle(Keys::classicThemeDraggable(), text("Click & Drag to Change Value"), this));
    rows->addWidget(new KeyToggle(Keys::classicThemeTwofingerDrag(), text("Two Finger Drag to Change Value"), this));
    rows->addWidget(new KeyToggle(Keys::classicThemeShowOutputDeviceIcon(), text("Show Output Device (Audio Only)"), this));
    rows->addWidget(new KeyToggle(Keys::classicThemeUseAccentColor(), text("Use Accent Color"), this));

    // The source names are inserted into the texts as they are.
    auto *icon = new Synced(text("Icon"),
                            std::vector<SyncedSource<Edge>>{
                                {"audio", keyBinding(Keys::classicThemeAudioIconPlacement())},
                                {"display brightness", keyBinding(Keys::classicThemeBrightnessIconPlacement())},
                                {"keyboard brightness", keyBinding(Keys::classicThemeKbBrightnessIconPlacement())}},
                            Synced::Content<Edge>(iconRow), this);
    // Gives the section a name by which findChild() can tell it from the one below, as both are
    // made from Synced.
    icon->setObjectName("iconSection");
    rows->addWidget(icon);
    // The names are capitalised here because they end a title; in the icon rows they stand inside
    // a sentence, as in "the audio bar.", and are in lower case.
    auto *alignment = new Synced(text("Alignment"),
                                 std::vector<SyncedSource<HorizontalAlignment>>{
                                     {"Audio", keyBinding(Keys::classicThemeAudioInnerAlignment())},
                                     {"Display Brightness", keyBinding(Keys::classicThemeBrightnessInnerAlignment())},
                                     {"Keyboard Brightness", keyBinding(Keys::classicThemeKbBrightnessInnerAlignment())}},
                                 Synced::Content<HorizontalAlignment>(alignmentRow), this);
    alignment->setObjectName("alignmentSection");
    rows->addWidget(alignment);

    // Pickers show their setting again after any change of a Classic key.
    m_changes = SettingsStore::standard().changedKeys().subscribe([this](const QString &key) {
        // The store announces changes of other keys too, and those leave the pickers as they are.
        if (!ClassicSettings::isKey(key))
            return;
        // Searches the page at the moment of the change and keeps no list, so pickers made or
        // deleted since the last one are accounted for. The cast is a dynamic_cast because
        // BindingPicker has no Q_OBJECT, so Qt's own lookup couldn't tell it from a plain
        // QComboBox.
        for (QComboBox *box : findChildren<QComboBox *>())
            if (auto *picker = dynamic_cast<BindingPicker *>(box))
                picker->refresh();
    });
}

} // namespace orvane
