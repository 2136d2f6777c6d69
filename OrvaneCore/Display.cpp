/*
 * Passes screen queries on to the current ScreenProvider and turns change flags into readable
 * text. The provider is looked up on each call and not kept, so a caller gets whichever one is
 * current at that moment.
 */
#include "OrvaneCore/Display.h"

#include <QStringList>

namespace orvane {

Stream<DisplayReconfiguration> Display::reconfigurations()
{
    return ScreenProvider::current().reconfigurations();
}

// Names follow the table from top to bottom, whatever their bit values. A bit without a row adds
// nothing, so even nonzero flags can give an empty text.
QString Display::description(quint32 flags)
{
    static const std::pair<quint32, const char *> names[] = {
        {DisplayChange::add, "Add"},
        {DisplayChange::beginConfiguration, "Begin Configuration"},
        {DisplayChange::desktopShapeChanged, "Desktop Shape Changed"},
        {DisplayChange::disabled, "Disabled"},
        {DisplayChange::enabled, "Enabled"},
        {DisplayChange::mirror, "Mirror"},
        {DisplayChange::moved, "Moved"},
        {DisplayChange::remove, "Remove"},
        {DisplayChange::setMain, "Set Main"},
        {DisplayChange::setMode, "Set Mode"},
        {DisplayChange::unmirror, "Unmirror"},
    };
    QStringList out;
    for (const auto &[bit, name] : names)
        if (flags & bit)
            out << QString::fromLatin1(name);
    return out.join(", ");
}

std::optional<ScreenInfo> screenWithDisplayID(DisplayID display)
{
    return ScreenProvider::current().screen(display);
}

} // namespace orvane
