/*
 * Stacks one checkbox per option in a single row of the section, each bound to its own member of
 * one shared stored set.
 */
#include "NowPlaying/Settings/NotchButtonSettingsView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane::NowPlaying {

using NowPlayingSettingsRules::text;

NotchSettingsView::NotchSettingsView(QWidget *parent) : FormSection(sectionTitle(text("Buttons")), parent)
{
    setObjectName(QStringLiteral("NotchButtonSettingsView"));
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const auto &option : NowPlayingSettingsRules::notchButtonOptions()) {
        // Copied for the lambdas to capture by value: they run long after the loop's option is
        // gone.
        const NotchThemeButton member = option.value;
        Binding<bool> bit{[member] { return Keys::nowPlayingNotchThemeButtons().get().contains(member); },
                          [member](const bool &on) {
                              const auto &key = Keys::nowPlayingNotchThemeButtons();
                              // Writes the whole set, so it must start from the current one; a set
                              // remembered from construction would undo what the other checkboxes
                              // wrote since.
                              key.set(NowPlayingSettingsRules::withMember(key.get(), member, on));
                          }};
        auto *box = new BoundToggle(option.text, bit, column);
        layout->addWidget(box, 0, Qt::AlignLeft);
        m_checkboxes.push_back(box);
    }
    addRow(column);
}

} // namespace orvane::NowPlaying
