/*
 * Pairs each media key's bit with its name in one table and builds a set's log text from it, so
 * the table's order is the text's order.
 */
#include "Platform/KeySource/MediaKey.h"

#include <QStringList>

namespace orvane {

const std::array<std::pair<MediaKey, const char *>, 12> &MediaKey::members()
{
    static const std::array<std::pair<MediaKey, const char *>, 12> all = {{
        {playPause, "playPause"},
        {previous, "previous"},
        {next, "next"},
        {rewind, "rewind"},
        {fastForward, "fastForward"},
        {brightnessUp, "brightnessUp"},
        {brightnessDown, "brightnessDown"},
        {volumeUp, "volumeUp"},
        {volumeDown, "volumeDown"},
        {mute, "mute"},
        {keyboardBrightnessUp, "keyboardBrightnessUp"},
        {keyboardBrightnessDown, "keyboardBrightnessDown"},
    }};
    return all;
}

QString MediaKey::description() const
{
    // A rawValue of 640 is 128 + 512, so the text is "[volumeUp, mute]"; bits outside the table
    // add nothing.
    QStringList names;
    for (const auto &[key, name] : members())
        if (contains(key))
            names << QString::fromLatin1(name);
    return "[" + names.join(", ") + "]";
}

} // namespace orvane
