#include "Platform/ScriptablePlayer/ScriptableApplications.h"

#include "Platform/ScriptablePlayer/MprisSpotifyApplication.h"

namespace orvane {

ScriptableApplications ScriptableApplications::system()
{
    return {[]() -> std::shared_ptr<MusicApplication> { return nullptr; },
            []() -> std::shared_ptr<SpotifyApplication> { return std::make_shared<MprisSpotifyApplication>(); }};
}

} // namespace orvane
