#pragma once

namespace orvane {

// The volume feature's sounds and images are compiled into this library;
// a static library's resources must be registered once before use.
void initAudioResources();

} // namespace orvane
