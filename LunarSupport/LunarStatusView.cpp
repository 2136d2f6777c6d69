/*
 * Sets up the general app status view for Lunar, with a callback that does nothing.
 */
#include "LunarSupport/LunarStatusView.h"

#include "LunarSupport/LunarSupport.h"

namespace orvane {

LunarStatusView::LunarStatusView(QWidget *parent, Workspace &workspace)
    : AppStatusView(
        LunarSupport::bundleIdentifier(), QStringLiteral("Lunar"), [](bool) {}, parent, workspace)
{}

} // namespace orvane
