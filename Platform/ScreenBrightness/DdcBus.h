#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace orvane {

// A monitor that answers on DDC/CI; index is the bus's own number for it.
struct DdcMonitor {
    int index = 0;
    QByteArray edid; // the first 128 bytes
};

// A monitor's brightness (VCP feature 0x10) in its own units.
struct DdcLevel {
    int current = 0;
    int max = 0;
    bool operator==(const DdcLevel &) const = default;
};

// DDC/CI access to monitors' brightness. Every call is slow (tens to
// hundreds of milliseconds) and is made on one worker thread only.
class DdcBus {
public:
    virtual ~DdcBus() = default;

    // Why monitors can't be reached (no library, no permission for the I2C
    // devices); empty when they can.
    virtual QString open() = 0;
    virtual std::vector<DdcMonitor> monitors() = 0;
    // None when the monitor does not answer.
    virtual std::optional<DdcLevel> readBrightness(int monitor) = 0;
    virtual bool writeBrightness(int monitor, int value) = 0;

    // The machine's, through libddcutil when it is installed.
    static std::unique_ptr<DdcBus> system();
};

} // namespace orvane
