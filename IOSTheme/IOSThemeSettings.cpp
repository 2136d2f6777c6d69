#include "IOSTheme/IOSThemeSettings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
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
#define ORVANE_DEFINE_KEY(Type, name, defaultValue, ...)                                                               \
    const Key<Type> &name()                                                                                            \
    {                                                                                                                  \
        static const Key<Type> key(#name, defaultValue __VA_OPT__(, ) __VA_ARGS__);                                    \
        return key;                                                                                                    \
    }
ORVANE_IOS_THEME_KEYS(ORVANE_DEFINE_KEY)
#undef ORVANE_DEFINE_KEY
} // namespace Keys

IOSSettings IOSSettings::read()
{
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
    static const QStringList names = {ORVANE_IOS_THEME_KEYS(ORVANE_KEY_NAME)};
#undef ORVANE_KEY_NAME
    return names.contains(name);
}

void migrateIOSThemeSettings()
{
    const auto old = OptionalKey<qint64>(Keys::iOSThemeShowOutputDeviceIcon().name()).persistent();
    if (!old)
        return;
    Keys::iOSThemeShowOutputDeviceIcon().set(*old != 0);
}

namespace {
QString text(const char *english)
{
    return QCoreApplication::translate("IOSTheme", english);
}
QString mainText(const char *english)
{
    return QCoreApplication::translate("Orvane", english);
}

QPushButton *stepButton(const QString &title, const char *name, int width, QWidget *parent)
{
    auto *b = new QPushButton(title, parent);
    b->setObjectName(name);
    b->setFixedWidth(width);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A control group: buttons side by side in a fixed width.
QWidget *controlGroup(std::initializer_list<QPushButton *> buttons, int width, QWidget *parent)
{
    auto *group = new QWidget(parent);
    auto *layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (auto *b : buttons) {
        b->setParent(group);
        layout->addWidget(b);
    }
    group->setFixedWidth(width);
    return group;
}

} // namespace

IOSThemeSettings::IOSThemeSettings(QWidget *parent) : QWidget(parent)
{
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);

    auto toggle = [&](const Key<bool> &key, const char *label) {
        auto *box = new QCheckBox(text(label), this);
        box->setObjectName(key.name());
        connect(box, &QCheckBox::toggled, this, [&key](bool on) {
            if (key.get() != on)
                key.set(on);
        });
        m_toggles.emplace_back(box, &key);
        rows->addWidget(box);
    };
    toggle(Keys::iOSThemeDraggable(), "Click & Drag to Change Value");
    toggle(Keys::iOSThemeTwofingerDrag(), "Two Finger Drag to Change Value");
    toggle(Keys::iOSThemeShowOutputDeviceIcon(), "Show Output Device (Audio Only)");
    toggle(Keys::iOSThemeShowPercentage(), "Show Percentage Label");
    toggle(Keys::iOSThemeShrink(), "Minimize");

    m_shrinkAfterLabel = new QLabel(this);
    m_shrinkAfterMinus = stepButton(mainText("-"), "shrinkAfterMinus", 25, this);
    m_shrinkAfterPlus = stepButton(mainText("+"), "shrinkAfterPlus", 25, this);
    connect(m_shrinkAfterMinus, &QPushButton::clicked, this,
            [] { Keys::iOSThemeShrinkAfter().set(steppedValue(Keys::iOSThemeShrinkAfter().unbounded(), -1)); });
    connect(m_shrinkAfterPlus, &QPushButton::clicked, this,
            [] { Keys::iOSThemeShrinkAfter().set(steppedValue(Keys::iOSThemeShrinkAfter().unbounded(), +1)); });
    rows->addWidget(labelledRow(m_shrinkAfterLabel, controlGroup({m_shrinkAfterMinus, m_shrinkAfterPlus}, 50, this), this));

    m_contrastMinus = stepButton(mainText("-"), "contrastMinus", 30, this);
    m_contrastValue = stepButton(QString(), "contrastValue", 10, this);
    m_contrastValue->setFlat(true);
    m_contrastPlus = stepButton(mainText("+"), "contrastPlus", 30, this);
    connect(m_contrastMinus, &QPushButton::clicked, this,
            [] { Keys::iOSThemeHighContrast().set(steppedValue(Keys::iOSThemeHighContrast().unbounded(), -1)); });
    connect(m_contrastPlus, &QPushButton::clicked, this,
            [] { Keys::iOSThemeHighContrast().set(steppedValue(Keys::iOSThemeHighContrast().unbounded(), +1)); });
    m_contrastRow = labelledRow(new QLabel(text("Contrast"), this),
                                controlGroup({m_contrastMinus, m_contrastValue, m_contrastPlus}, 70, this), this);
    m_contrastRow->setObjectName("contrastRow");
    rows->addWidget(m_contrastRow);

    toggle(Keys::iOSThemeBordered(), "Bordered");

    // Every key exists before the page listens: making one announces its default.
    refresh();
    m_changes = SettingsStore::standard().changedKeys().subscribe([this](const QString &key) {
        if (IOSSettings::isKey(key))
            refresh();
    });
}

void IOSThemeSettings::refresh()
{
    for (auto &[box, key] : m_toggles) {
        const QSignalBlocker block(box);
        box->setChecked(key->get());
    }
    // The page shows a stored value as it is, even one outside the range the
    // HUD reads it within.
    const int shrinkAfter = Keys::iOSThemeShrinkAfter().unbounded();
    m_shrinkAfterLabel->setText(text("Minimize after %lld changes").replace("%lld", QLocale().toString(shrinkAfter)));
    // Disabled only at exactly the ends; a value from elsewhere stays steppable.
    m_shrinkAfterMinus->setEnabled(shrinkAfter != 0);
    m_shrinkAfterPlus->setEnabled(shrinkAfter != 10);

    const int contrast = Keys::iOSThemeHighContrast().unbounded();
    m_contrastValue->setText(mainText("%lld").replace("%lld", QLocale().toString(contrast)));
    m_contrastMinus->setEnabled(contrast != 1);
    m_contrastPlus->setEnabled(contrast != 5);
}

} // namespace orvane
