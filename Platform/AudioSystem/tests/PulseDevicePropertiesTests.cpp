/*
 * Checks how a sink's name, active port and property list are turned into a transport type, a
 * model id and a device id. Each row of the table holds one description with its three expected
 * results, and one loop passes it to the three PulseDevice functions. No audio server is involved,
 * so the test runs anywhere.
 */
#include "Platform/AudioSystem/PulseDeviceProperties.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {
PulseDeviceProperties device(QString name, QString port, std::initializer_list<std::pair<QString, QString>> props)
{
    // The property list starts empty, so a row passing {} tests what name and port give by
    // themselves.
    PulseDeviceProperties d{std::move(name), std::move(port), {}};
    for (const auto &[k, v] : props)
        d.properties.insert(k, v);
    return d;
}
} // namespace

TEST(PulseDeviceProperties, TransportModelAndDeviceIDs)
{
    struct Case {
        const char *what;
        PulseDeviceProperties device;
        TransportType transport;
        std::optional<QString> modelUID;
        std::optional<QString> deviceUID;
    };
    // Rows sharing the bus "pci" differ by port: "analog-output-headphones" gives builtIn,
    // "hdmi-output-0" gives hdmi. Model ids put the product before the vendor, with prefixes
    // dropped: "0x2014" and "bluetooth:004c" become "2014:004c". A Bluetooth device id is the
    // address plus ":output", whether the address comes from api.bluez5.address or device.string;
    // the LE row has no address and falls back to the sink's name. The last row keeps unknown as
    // the answer when nothing matches.
    const std::vector<Case> cases = {
        {"laptop speakers",
         device("alsa_output.pci-0000_00_1f.3.analog-stereo", "analog-output-speaker",
                {{"device.bus", "pci"}, {"device.form_factor", "internal"}, {"device.description", "Built-in Audio"}}),
         TransportType::builtIn, "Built-in Audio", "alsa_output.pci-0000_00_1f.3.analog-stereo"},
        {"headphone jack",
         device("alsa_output.pci-0000_00_1f.3.analog-stereo", "analog-output-headphones", {{"device.bus", "pci"}}),
         TransportType::builtIn, "Codec Output", "alsa_output.pci-0000_00_1f.3.analog-stereo"},
        {"HDMI port", device("alsa_output.pci-0000_00_1f.3.hdmi-stereo", "hdmi-output-0", {{"device.bus", "pci"}}),
         TransportType::hdmi, std::nullopt, "alsa_output.pci-0000_00_1f.3.hdmi-stereo"},
        {"DisplayPort", device("dp", "DisplayPort-1", {{"device.bus", "pci"}}), TransportType::displayPort,
         std::nullopt, "dp"},
        {"USB headset",
         device("alsa_output.usb-Apple_EarPods-00.analog-stereo", "",
                {{"device.bus", "usb"},
                 {"device.vendor.id", "05ac"},
                 {"device.product.id", "110b"},
                 {"device.product.name", "EarPods"}}),
         TransportType::usb, "110b:05ac:EarPods", "alsa_output.usb-Apple_EarPods-00.analog-stereo"},
        {"Bluetooth, PipeWire ids",
         device("bluez_output.AA_BB_CC_DD_EE_FF.1", "",
                {{"device.api", "bluez5"},
                 {"device.bus", "bluetooth"},
                 {"api.bluez5.address", "AA:BB:CC:DD:EE:FF"},
                 {"device.product.id", "0x2014"},
                 {"device.vendor.id", "bluetooth:004c"},
                 {"api.bluez5.profile", "a2dp-sink"}}),
         TransportType::bluetooth, "2014:004c", "AA:BB:CC:DD:EE:FF:output"},
        {"Bluetooth, pulseaudio",
         device("bluez_sink.AA_BB_CC_DD_EE_FF.a2dp_sink", "",
                {{"device.api", "bluez"},
                 {"device.string", "AA:BB:CC:DD:EE:FF"},
                 {"device.description", "Speaker"},
                 {"bluetooth.protocol", "a2dp_sink"}}),
         TransportType::bluetooth, "Speaker", "AA:BB:CC:DD:EE:FF:output"},
        {"Bluetooth LE audio",
         device("bluez_output.x", "", {{"device.bus", "bluetooth"}, {"api.bluez5.profile", "bap-sink"}}),
         TransportType::bluetoothLE, std::nullopt, "bluez_output.x"},
        {"AirPlay", device("raop_output.speaker.local", "", {}), TransportType::airPlay, std::nullopt,
         "raop_output.speaker.local"},
        {"network tunnel", device("tunnel.host.sink", "", {{"tunnel.remote.server", "host"}}), TransportType::network,
         std::nullopt, "tunnel.host.sink"},
        {"null sink", device("orvane_null", "", {{"device.class", "abstract"}}), TransportType::virtualDevice,
         std::nullopt, "orvane_null"},
        {"nothing known", device("x", "", {}), TransportType::unknown, std::nullopt, "x"},
    };
    for (const auto &c : cases) {
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's
        // label tells which one failed. An expected nullopt matches an absent id, not an empty
        // string.
        EXPECT_EQ(PulseDevice::transportType(c.device), c.transport) << c.what;
        EXPECT_EQ(PulseDevice::modelUID(c.device), c.modelUID) << c.what;
        EXPECT_EQ(PulseDevice::deviceUID(c.device), c.deviceUID) << c.what;
    }
}
