/*
 * Defines the theme's stored keys from one macro list and offers them in two ways: as a snapshot
 * struct for the HUD and as a page of controls bound directly to the keys. The list is expanded
 * twice, for the key functions and for the names isKey compares, so those two cannot drift apart.
 * The snapshot, the header's declarations and the page's rows are written by hand and need their
 * own edit when a key is added.
 */
#include "IOSTheme/IOSThemeSettings.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

// The keys: type, name (also the stored key), default and, for numbers, the
// range the settings page steps through.
#define ORVANE_IOS_THEME_KEYS(X)                                                                                       \
    X(bool, iOSThemeShrink, false)                                                                                     \
    X(int, iOSThemeShrinkAfter, 4, ValueRange<int>{0, 10})                                                             \
    X(bool, iOSThemeDraggable, true)                                                                                   \
    X(bool, iOSThemeTwofingerDrag, false)                                                                              \
    X(int, iOSThemeHighContrast, 2, ValueRange<int>{1, 5})                                                             \
    X(bool, iOSThemeBordered, false)                                                                                   \
    X(bool, iOSThemeShowOutputDeviceIcon, true)                                                                        \
    X(bool, iOSThemeShowPercentage, false)

namespace Keys {
ORVANE_IOS_THEME_KEYS(ORVANE_DEFINE_KEY)
} // namespace Keys

IOSSettings IOSSettings::read()
{
    // Filled by position, so this order must match the members of IOSSettings; two swapped bools
    // would still compile.
    return {Keys::iOSThemeShrink().get(),
            Keys::iOSThemeShrinkAfter().get(),
            Keys::iOSThemeDraggable().get(),
            Keys::iOSThemeTwofingerDrag().get(),
            Keys::iOSThemeHighContrast().get(),
            Keys::iOSThemeBordered().get(),
            Keys::iOSThemeShowOutputDeviceIcon().get(),
            Keys::iOSThemeShowPercentage().get()};
}

bool IOSSettings::isKey(const QString &name)
{
    // Plain names: making the keys here would announce their defaults to the
    // very change handlers that ask.
#define ORVANE_KEY_NAME(Type, name, ...) QStringLiteral(#name),
    // Built once, on the first call; the macro keeps just the name and drops the type, default and
    // range.
    static const QStringList names = {ORVANE_IOS_THEME_KEYS(ORVANE_KEY_NAME)};
#undef ORVANE_KEY_NAME
    return names.contains(name);
}

void migrateIOSThemeSettings()
{
    // Reads the same stored name as an integer. With none there it returns before set, so no
    // default is written as if the user had chosen it.
    const auto old = OptionalKey<qint64>(Keys::iOSThemeShowOutputDeviceIcon().name()).persistent();
    if (!old)
        return;
    Keys::iOSThemeShowOutputDeviceIcon().set(*old != 0);
}

namespace {
// The English text is both the lookup key and the fallback, so rewording a label loses its
// existing translations.
QString text(const char *english)
{
    return QCoreApplication::translate("IOSTheme", english);
}
} // namespace

IOSThemeSettings::IOSThemeSettings(QWidget *parent) : QWidget(parent)
{
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    auto toggle
        = [&](const Key<bool> &key, const char *label) { rows->addWidget(new KeyToggle(key, text(label), this)); };
    toggle(Keys::iOSThemeDraggable(), "Click & Drag to Change Value");
    toggle(Keys::iOSThemeTwofingerDrag(), "Two Finger Drag to Change Value");
    toggle(Keys::iOSThemeShowOutputDeviceIcon(), "Show Output Device (Audio Only)");
    toggle(Keys::iOSThemeShowPercentage(), "Show Percentage Label");
    toggle(Keys::iOSThemeShrink(), "Minimize");

    // The page shows a stored value as it is, even one outside the range the
    // HUD reads it within, and the buttons are disabled only at exactly the ends.
    auto *shrinkAfterLabel = new QLabel(this);
    // The range repeats the one in the key list; change both together.
    auto *shrinkAfter = new StepperControl(Keys::iOSThemeShrinkAfter(), {0, 10}, false, 50, this);
    shrinkAfter->minus()->setObjectName("shrinkAfterMinus");
    shrinkAfter->plus()->setObjectName("shrinkAfterPlus");
    // Captures the label pointer by value because the connection below calls this after the
    // constructor has returned.
    auto showShrinkAfter = [shrinkAfterLabel](int value) {
        // The number goes in after translation, so a translated string must keep the %lld
        // placeholder.
        shrinkAfterLabel->setText(text("Minimize after %lld changes").replace("%lld", QLocale().toString(value)));
    };
    // Gives the label its first text, as the signal is connected only afterwards. Read unbounded,
    // a stored 12 shows as 12 and not as 10.
    showShrinkAfter(Keys::iOSThemeShrinkAfter().unbounded());
    connect(shrinkAfter, &StepperControl::valueShown, shrinkAfterLabel, showShrinkAfter);
    rows->addWidget(labelledRow(shrinkAfterLabel, shrinkAfter, this));

    // The range again matches the key list; iosLayout turns these steps into track opacities from
    // 0.5 at 1 to 0.9 at 5.
    auto *contrast = new StepperControl(Keys::iOSThemeHighContrast(), {1, 5}, true, 70, this);
    contrast->minus()->setObjectName("contrastMinus");
    contrast->value()->setObjectName("contrastValue");
    contrast->plus()->setObjectName("contrastPlus");
    auto *contrastRow = labelledRow(new QLabel(text("Contrast"), this), contrast, this);
    contrastRow->setObjectName("contrastRow");
    rows->addWidget(contrastRow);

    toggle(Keys::iOSThemeBordered(), "Bordered");
}

} // namespace orvane
