/*
 * Turns the raw class codes of a Bluetooth device into enum values, or into nothing when a code
 * has no enumerator. Major codes run without gaps, so a bound check is enough; minor codes have
 * gaps, so they are looked up in the table of known values.
 */
#include "PairedDevices/Device.h"

#include <algorithm>

namespace orvane {

const std::array<Device::MinorDeviceClass, 17> &Device::allMinorDeviceClasses()
{
    using M = MinorDeviceClass;
    // A minor class missing here is rejected by minorDeviceClassFromRaw, so a new enumerator must
    // be added to this list too.
    static const std::array<M, 17> all = {
        M::unknown,
        M::headset,
        M::handsFreeDevice,
        M::microphone,
        M::loudspeaker,
        M::headphones,
        M::portableAudio,
        M::carAudio,
        M::settopBox,
        M::hifi,
        M::vcr,
        M::videoCamera,
        M::camCorder,
        M::videoMonitor,
        M::videoDisplayAndLoudspeaker,
        M::videoConferencing,
        M::gaming,
    };
    return all;
}

std::optional<Device::MajorDeviceClass> Device::majorDeviceClassFromRaw(quint32 raw)
{
    // 9 is health, the last major class; a class added after it needs a higher bound.
    if (raw > 9)
        return std::nullopt;
    return MajorDeviceClass(raw);
}

std::optional<Device::MinorDeviceClass> Device::minorDeviceClassFromRaw(quint32 raw)
{
    const auto &all = allMinorDeviceClasses();
    // 3 and 17 lie between valid codes, so an upper bound alone would let them through: 18 gives
    // gaming, 17 gives nullopt.
    if (std::find(all.begin(), all.end(), MinorDeviceClass(raw)) == all.end())
        return std::nullopt;
    return MinorDeviceClass(raw);
}

} // namespace orvane
