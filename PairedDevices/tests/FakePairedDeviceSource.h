#pragma once

#include "PairedDevices/PairedDeviceSource.h"

namespace orvane {

// Devices a test lists; counts how often they were read.
class FakePairedDeviceSource final : public PairedDeviceSource {
public:
    std::vector<PairedDeviceRecord> pairedDevices() const override
    {
        ++reads;
        return devices;
    }
    std::vector<PairedDeviceRecord> devices;
    mutable int reads = 0;
};

} // namespace orvane
