#pragma once

#include "Platform/KeySource/MediaKey.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace orvane {

// One media key asked for by name, as a desktop's key binding runs
// `orvane --key volume-up --modifiers shift,alt`. A binding runs once per
// press of its key (and again for each repeat where the compositor repeats
// bindings), so a plain command is a whole press: down, then up at once.
// A compositor that binds the release too may send the two halves apart.
struct KeyCommand {
    enum class Transition {
        tap, // pressed and released
        press, // pressed; held until a release comes
        release
    };

    MediaKey key; // exactly one member
    KeyModifiers modifiers;
    Transition transition = Transition::tap;

    bool operator==(const KeyCommand &) const = default;

    // The names as the command line and the D-Bus method take them:
    // "volume-up", "keyboard-light-down", …; "shift", "control", "alt",
    // "super"; "tap", "press", "release".
    static const std::array<std::pair<MediaKey, const char *>, 12> &keyNames();
    static QStringList modifierNames();
    static QString transitionName(Transition transition);

    // The command, or what is wrong with its words. Names are matched as
    // written (lower case); "ctrl" stands for "control". An empty transition
    // is a tap.
    static std::variant<KeyCommand, QString> parse(const QString &key, const QStringList &modifiers,
                                                   const QString &transition = {});
};

} // namespace orvane
