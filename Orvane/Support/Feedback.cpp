/*
 * Turns a report category into the fixed text used by the form's picker and the mail's body; a
 * value outside the enum passes the switch and gives an empty string.
 */
#include "Orvane/Support/Feedback.h"

namespace orvane {

QString Feedback::displayName(Category category)
{
    switch (category) {
    case Category::volume: return QStringLiteral("Volume");
    case Category::brightness: return QStringLiteral("Brightness");
    case Category::nowplaying: return QStringLiteral("Now Playing");
    case Category::kbBrightness: return QStringLiteral("Keyboard Brightness");
    case Category::touchbar: return QStringLiteral("Touchbar");
    case Category::lockscreen: return QStringLiteral("Lockscreen");
    case Category::somethingElse: return QStringLiteral("Something Else");
    }
    return {};
}

} // namespace orvane
