/*
 * Supplies this desktop's player factories: the one for Music returns null, and each call of the
 * Spotify one makes a new object.
 */
#include "Platform/ScriptablePlayer/ScriptableApplications.h"

#include "Platform/ScriptablePlayer/MprisSpotifyApplication.h"
#include "Platform/SessionBus/SessionBus.h"

namespace orvane {

ScriptableApplications ScriptableApplications::system()
{
    return {[]() -> std::shared_ptr<MusicApplication> { return nullptr; },
            []() -> std::shared_ptr<SpotifyApplication> {
                SessionBus &bus = SessionBus::main();
                auto spotify = std::make_shared<MprisSpotifyApplication>(bus.connection());
                // Moves the object to each new connection; Qt drops the link when the object is
                // destroyed.
                QObject::connect(&bus, &SessionBus::connected, spotify.get(), &MprisSpotifyApplication::followBus);
                return spotify;
            }};
}

} // namespace orvane
