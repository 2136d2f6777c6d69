/*
 * Turns a JSON line into a single command: decode() reads the fields, and command() reduces them
 * to the display and one value.
 */
#include "LunarSupport/LunarCommand.h"

#include "OrvaneCore/JsonFields.h"

namespace orvane {

Decoded<WholeLunarCommand> WholeLunarCommand::decode(const QByteArray &line)
{
    return decodeJsonObject<WholeLunarCommand>(line, [](JsonFields &f) {
        WholeLunarCommand c;
        c.display = f.required("display", &JsonFields::integer).value_or(0);
        c.brightness = f.number("brightness");
        c.contrast = f.number("contrast");
        c.volume = f.number("volume");
        c.mute = f.boolean("mute");
        return c;
    });
}

LunarCommand WholeLunarCommand::command() const
{
    LunarCommand c{display, std::nullopt};
    // With volume 0.5 and mute true this gives Volume{0.5} and drops the mute. With none of the
    // four, kind stays empty and the command carries only its display.
    if (brightness)
        c.kind = LunarCommand::Brightness{*brightness};
    else if (contrast)
        c.kind = LunarCommand::Contrast{*contrast};
    else if (volume)
        c.kind = LunarCommand::Volume{*volume};
    else if (mute)
        c.kind = LunarCommand::Mute{*mute};
    return c;
}

} // namespace orvane
