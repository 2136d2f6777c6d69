#include "Platform/KeySource/KeyCommand.h"

#include <algorithm>

namespace orvane {

namespace {
// Longer words than any name are refused without being echoed in full.
constexpr qsizetype longestName = 24;

QString shown(const QString &word)
{
    return word.size() > longestName ? word.left(longestName) + QStringLiteral("…") : word;
}

std::optional<quint8> modifierBit(const QString &name)
{
    static const std::pair<const char *, quint8> bits[] = {
        {"shift", KeyModifiers::shift}, {"control", KeyModifiers::control}, {"ctrl", KeyModifiers::control},
        {"alt", KeyModifiers::alt},     {"super", KeyModifiers::super},
    };
    for (const auto &[word, bit] : bits)
        if (name == QLatin1String(word))
            return bit;
    return std::nullopt;
}
} // namespace

const std::array<std::pair<MediaKey, const char *>, 12> &KeyCommand::keyNames()
{
    static const std::array<std::pair<MediaKey, const char *>, 12> all = {{
        {MediaKey::volumeUp, "volume-up"},
        {MediaKey::volumeDown, "volume-down"},
        {MediaKey::mute, "mute"},
        {MediaKey::brightnessUp, "brightness-up"},
        {MediaKey::brightnessDown, "brightness-down"},
        {MediaKey::keyboardBrightnessUp, "keyboard-light-up"},
        {MediaKey::keyboardBrightnessDown, "keyboard-light-down"},
        {MediaKey::playPause, "play-pause"},
        {MediaKey::next, "next"},
        {MediaKey::previous, "previous"},
        {MediaKey::fastForward, "fast-forward"},
        {MediaKey::rewind, "rewind"},
    }};
    return all;
}

QStringList KeyCommand::modifierNames()
{
    return {QStringLiteral("shift"), QStringLiteral("control"), QStringLiteral("alt"), QStringLiteral("super")};
}

QString KeyCommand::transitionName(Transition transition)
{
    switch (transition) {
    case Transition::tap: return QStringLiteral("tap");
    case Transition::press: return QStringLiteral("press");
    case Transition::release: return QStringLiteral("release");
    }
    return {};
}

std::variant<KeyCommand, QString> KeyCommand::parse(const QString &key, const QStringList &modifiers,
                                                    const QString &transition)
{
    KeyCommand command;
    const auto named = std::find_if(keyNames().begin(), keyNames().end(),
                                    [&](const auto &entry) { return key == QLatin1String(entry.second); });
    if (named == keyNames().end()) {
        QStringList known;
        for (const auto &entry : keyNames())
            known << QString::fromLatin1(entry.second);
        return QStringLiteral("unknown key \"%1\" (%2)").arg(shown(key), known.join(QStringLiteral(", ")));
    }
    command.key = named->first;
    if (modifiers.size() > 8)
        return QStringLiteral("too many modifiers (%1)").arg(modifiers.size());
    for (const QString &name : modifiers) {
        const auto bit = modifierBit(name);
        if (!bit)
            return QStringLiteral("unknown modifier \"%1\" (%2)").arg(shown(name), modifierNames().join(QStringLiteral(", ")));
        command.modifiers.rawValue |= *bit;
    }
    if (transition.isEmpty())
        return command;
    for (const Transition t : {Transition::tap, Transition::press, Transition::release})
        if (transition == transitionName(t)) {
            command.transition = t;
            return command;
        }
    return QStringLiteral("unknown transition \"%1\" (tap, press, release)").arg(shown(transition));
}

} // namespace orvane
