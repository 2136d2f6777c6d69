/*
 * Turns the two source settings into one hide or unhide call on the handler it owns. Each pair the
 * subscription delivers is judged afresh and the last decision is not kept, so the same call can
 * go out twice in a row.
 */
#include "Orvane/HUDWindows/NativeHUDManager.h"

#include "OrvaneCore/CoreSettings.h"
#include "Platform/NativeOSD/DesktopOSDHandler.h"

namespace orvane {

NativeHUDManager::NativeHUDManager(std::unique_ptr<NativeHUDHandler> handler, QObject *parent)
    : QObject(parent), m_hudHandler(std::move(handler))
{
    m_settingsTask = combineLatest(Keys::hideNativeHUDsForAudio().values(), Keys::hideNativeHUDsForBrightness().values())
                         .subscribe([this](const std::pair<ExternalSourceSupport, ExternalSourceSupport> &sources) {
                             // One outside source is enough: with audio on the system and
                             // brightness on a source isOutsideSource() does not list, the OSD is
                             // hidden.
                             if (isOutsideSource(sources.first) || isOutsideSource(sources.second))
                                 hide();
                             else
                                 unhide();
                         });
}

NativeHUDManager &NativeHUDManager::shared()
{
    static auto *manager = new NativeHUDManager(DesktopOSDHandler::system());
    return *manager;
}

void NativeHUDManager::hide()
{
    logger().notice(QStringLiteral("Hiding Native OSD"));
    m_hudHandler->hide();
}

void NativeHUDManager::unhide()
{
    logger().notice(QStringLiteral("Disable Hiding Native OSD"));
    m_hudHandler->unhide();
}

bool NativeHUDManager::isOutsideSource(const ExternalSourceSupport &source)
{
    return source == ExternalSourceSupport::system() || source == ExternalSourceSupport::lunar()
        || source == ExternalSourceSupport::betterDisplay();
}

} // namespace orvane
