/*
 * Builds the notch settings page, where controls write straight to their keys and redraw() shows
 * the stored values without writing them back. The constructor creates the controls, draws them
 * once and then subscribes to settings changes. The check boxes are kept in m_toggles beside their
 * keys, which serves both redraw() and the lookup by key name.
 */
#include "Orvane/Settings/NotchSettingsView.h"

#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/DynamicWidthSettingsView.h"
#include "OrvaneCore/SettingsViews.h"
#include "ZaverAzo/NotchSettings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {

namespace {
// This page's texts are looked up in the "ZaverAzo" context, not in "Orvane" as on the General
// page.
QString text(const char *english)
{
    return QCoreApplication::translate("ZaverAzo", english);
}
} // namespace

NotchSettingsView::NotchSettingsView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NotchSettingsView"));
    auto *form = new SettingsForm;
    auto *options = new FormSection(nullptr, form);
    // Makes a check box and remembers it with its key. The key is kept by address, in the handler
    // and in m_toggles, so it must outlive the page.
    auto toggle = [this](const Key<bool> &key, const QString &label) {
        auto *box = new QCheckBox(label);
        box->setObjectName(key.name());
        connect(box, &QCheckBox::toggled, this, [&key](bool on) { key.set(on); });
        m_toggles.emplace_back(box, &key);
        return box;
    };
    options->addRow(toggle(Keys::notchShowCloseButton(), text("Show Close Button on Hover")));
    options->addRow(toggle(Keys::nowPlayingAlwaysUseNotchScreen(), text("Always Show on Screen with Notch")));
    options->addRow(toggle(Keys::notchUseMenubarHeightOnNormalDisplays(), text("Use Menubar Padding on Normal Displays")));

    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new QLabel(text("Notch Size Adjustment"), row));
    line->addStretch();
    m_adjustment = new QSpinBox(row);
    m_adjustment->setObjectName(QStringLiteral("notchSizeAdjustment"));
    // The same limits are applied to the stored number in redraw(); change both together.
    m_adjustment->setRange(-10, 10);
    m_adjustment->setSingleStep(1);
    connect(m_adjustment, &QSpinBox::valueChanged, this, [](int v) { Keys::notchSizeAdjustment().set(double(v)); });
    line->addWidget(m_adjustment);
    options->addRow(withCaption(row,
                                text("Adjust the size of the virtual notch if it doesn't match the size of the "
                                     "physical notch")));
    form->addSection(options);

    auto *width = FormSection::titled(text("Dynamic Width"), form);
    const OptionalKey<double> &widthKey = Keys::notchDynamicWidth();
    // The width view reads and writes through this pair of functions; an empty optional passes
    // through to the key as it is.
    m_dynamicWidth = new DynamicWidthSettingsView(
        Binding<std::optional<double>>{[&widthKey] { return widthKey.get(); },
                                       [&widthKey](const std::optional<double> &w) { widthKey.set(w); }},
        std::nullopt, width);
    width->addRow(m_dynamicWidth);
    form->addSection(width);
    form->addStretch();

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(form);
    // m_adjustment and m_dynamicWidth have no initial value in the class, so redraw() cannot run
    // before both are made.
    redraw();
    m_changes = onSettingsChange(this, [this] { redraw(); });
}

// Compares key names one by one and gives null when no check box has that name.
QCheckBox *NotchSettingsView::toggle(const QString &key) const
{
    for (const auto &[box, k] : m_toggles)
        if (k->name() == key)
            return box;
    return nullptr;
}

void NotchSettingsView::redraw()
{
    for (const auto &[box, key] : m_toggles) {
        const QSignalBlocker block(box);
        box->setChecked(key->get());
    }
    // Without this, showing a rounded or clamped number would emit valueChanged and overwrite the
    // stored one.
    const QSignalBlocker block(m_adjustment);
    const double stored = Keys::notchSizeAdjustment().get();
    // The key holds a double while the box shows whole numbers: 2.5 shows as 3 and 14.2 as 10,
    // with the stored value untouched until the user edits it. NaN and infinity show as 0, since
    // they cannot be rounded to an int.
    m_adjustment->setValue(std::isfinite(stored) ? int(std::lround(std::clamp(stored, -10.0, 10.0))) : 0);
    m_dynamicWidth->redraw();
}

} // namespace orvane
