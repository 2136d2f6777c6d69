/*
 * Checks how an output device gets its glyph. The first test covers the tables that lead from a
 * product number or a model UID to a known model and its symbol name. The next runs
 * outputDeviceSystemImage on an in-memory audio system holding one device, with the paired
 * Bluetooth devices handed in as a callback, so that the test can count the reads and change the
 * answer between calls. The last checks that names turn into icons.
 */
#include "Audio/OutputDeviceIdentification.h"

#include "Platform/AudioSystem/InMemoryAudioSystem.h"

#include <gtest/gtest.h>

using namespace orvane;
using A = AppleAudioDevice;
using Minor = Device::MinorDeviceClass;

TEST(AppleAudioDevice, ModelsByProductID)
{
    const auto &all = AppleAudioDevices::allCases();
    // An assertion that ends the test, because front() and back() below are undefined on an empty
    // list.
    ASSERT_EQ(all.size(), 26u);
    EXPECT_EQ(all.front(), A::airPods);
    EXPECT_EQ(all.back(), A::beatsStudioBudsPlus);
    // The enum's own value is the product number, so each listed model must survive the trip to a
    // number and back.
    for (A d : all)
        EXPECT_EQ(AppleAudioDevices::fromRawValue(qint64(d)), d);
    // Numbers without a model, 0 among them, must give an empty optional; a plain cast to the enum
    // would let them through as models that don't exist.
    for (qint64 gap : {0x2001, 0x2004, 0x2008, 0x2015, 0x2018, 0x201A, 0x201C, 0x201E, 0x2020, 0x2021, 0x2022, 0x2023,
                       0x2025, 0x2028, 0})
        EXPECT_FALSE(AppleAudioDevices::fromRawValue(gap)) << std::hex << gap;

    // The symbol doesn't always follow the generation: airPods2 gets the plain "airpods", airPods3
    // gets "airpods.gen3", and airPods4ANC gets "airpods.gen4" with no mark of its variant.
    const std::vector<std::pair<A, QString>> symbols = {
        {A::airPods2, "airpods"},
        {A::airPods3, "airpods.gen3"},
        {A::airPods4ANC, "airpods.gen4"},
        {A::airpodsPro3, "airpodspro"},
        {A::airPodsMax2024, "airpodsmax"},
        {A::powerbeatsPro2, "beats.powerbeats.pro.2"},
        {A::beatsFlex, "beats.earphones"},
        {A::beatsFitPro, "beats.fitpro"},
        {A::beatsSoloBuds, "beats.solobuds"},
        {A::beatsStudio3_2, "beats.headphones"},
        {A::beatsStudioBudsPlus, "beats.studiobuds"},
    };
    for (const auto &[d, name] : symbols)
        EXPECT_EQ(AppleAudioDevices::symbolName(d), name);

    // The first four characters decide, read as hex in either case: "200e" and "200E 4C" both give
    // 0x200E, whatever follows. "2004" and "ABCD" are valid hex without a model, "Zebra" is not
    // hex, "20" is too short, and " 201" has four characters but begins with a blank.
    const std::vector<std::pair<std::optional<QString>, std::optional<A>>> uids = {
        {"2014:004c:AirPods Pro", A::airPodsPro2},
        {"2027", A::airpodsPro3},
        {"200e", A::airPodsPro},
        {"200E 4C", A::airPodsPro},
        {"2004", std::nullopt},
        {"ABCD", std::nullopt},
        {"Zebra", std::nullopt},
        {"20", std::nullopt},
        {" 201", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &[uid, model] : uids)
        EXPECT_EQ(AppleAudioDevices::fromModelUID(uid), model) << uid.value_or("(none)").toStdString();
}

TEST(OutputDeviceIdentification, GlyphByModelPairedClassOrTransport)
{
    // The first address is in lower case here and in upper case in the device UIDs below, the
    // second the other way round, so matching has to ignore case. The last entry is paired but has
    // no class to choose a glyph by.
    const std::vector<Device> paired = {
        {Minor::headphones, Device::MajorDeviceClass::audioVideo, "aa:bb:cc:00:00:01"},
        {Minor::loudspeaker, Device::MajorDeviceClass::audioVideo, "AA:BB:CC:00:00:02"},
        {Minor::carAudio, Device::MajorDeviceClass::audioVideo, "AA:BB:CC:00:00:03"},
        {Minor::microphone, Device::MajorDeviceClass::audioVideo, "AA:BB:CC:00:00:04"},
        {Minor::hifi, Device::MajorDeviceClass::audioVideo, "AA:BB:CC:00:00:05"},
        {std::nullopt, std::nullopt, "AA:BB:CC:00:00:06"},
    };
    // pairing: the paired devices were looked at (once, afresh) because the
    // glyph depends on them; a known model or the transport alone never asks.
    struct Case {
        const char *what;
        std::optional<TransportType> transport;
        std::optional<QString> modelUID;
        std::optional<QString> deviceUID;
        // Empty when the device gets no image of its own, which differs from the Bluetooth logo
        // used when a Bluetooth device can't be told more closely.
        std::optional<DeviceImage> image;
        bool pairing;
    };
    const auto symbol = DeviceImage::symbol;
    const auto logo = DeviceImage::appImage("logo.bluetooth");
    // A device UID is an address plus ":output", so "AA:BB:CC:00:00:01:output" finds the first
    // paired entry. The first row shares that address, yet its model 2027 decides before pairing
    // is read. Without a device UID there is no address to look up, hence no read.
    const std::vector<Case> cases = {
        {"AirPods Pro 3", TransportType::bluetooth, "2027:004c", "AA:BB:CC:00:00:01:output", symbol("airpodspro"), false},
        {"unknown model, paired headphones", TransportType::bluetooth, "2004", "AA:BB:CC:00:00:01:output",
         symbol("headphones"), true},
        {"not hex, no pairing", TransportType::bluetooth, "WXYZ", "11:22:33:44:55:66:output", logo, true},
        {"paired loudspeaker, LE", TransportType::bluetoothLE, std::nullopt, "aa:bb:cc:00:00:02:output",
         symbol("hifispeaker"), true},
        {"car", TransportType::bluetooth, "Car Kit", "AA:BB:CC:00:00:03:output", symbol("car"), true},
        {"microphone class", TransportType::bluetooth, std::nullopt, "AA:BB:CC:00:00:04:output", logo, true},
        {"hifi", TransportType::bluetooth, std::nullopt, "AA:BB:CC:00:00:05:output", symbol("hifispeaker"), true},
        {"no class", TransportType::bluetooth, std::nullopt, "AA:BB:CC:00:00:06:output", logo, true},
        {"no device UID", TransportType::bluetooth, std::nullopt, std::nullopt, logo, false},
        {"headphone jack", TransportType::builtIn, "Codec Output", "jack", symbol("headphones"), false},
        {"built-in speakers", TransportType::builtIn, std::nullopt, "speakers", std::nullopt, false},
        {"EarPods on USB", TransportType::usb, "110b:05ac:Apple EARPODS", "usb", symbol("earpods"), false},
        {"other USB", TransportType::usb, "0a44:046d:Headset", "usb", std::nullopt, false},
        {"HDMI", TransportType::hdmi, std::nullopt, "hdmi", symbol("display"), false},
        {"DisplayPort", TransportType::displayPort, std::nullopt, "dp", symbol("display"), false},
        {"AirPlay", TransportType::airPlay, std::nullopt, "raop", symbol("airplayaudio"), false},
        {"virtual", TransportType::virtualDevice, std::nullopt, "null", std::nullopt, false},
        {"unreadable", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const auto &c : cases) {
        // A new system for each case, so device 1 carries nothing over from the row before.
        InMemoryAudioSystem audio;
        InMemoryAudioSystem::Device d;
        d.transportType = c.transport;
        d.modelUID = c.modelUID;
        d.deviceUID = c.deviceUID;
        audio.addDevice(1, d);
        int reads = 0;
        const auto image = outputDeviceSystemImage(audio, 1, [&] {
            ++reads;
            return paired;
        });
        EXPECT_EQ(image, c.image) << c.what;
        // An exact count catches a needless read as well as a second one within the same call.
        EXPECT_EQ(reads, c.pairing ? 1 : 0) << c.what;
    }

    // Afresh on every call: a pairing made since counts at once.
    InMemoryAudioSystem audio;
    // With no model UID, a paired entry at this address is all that can turn the logo into a
    // glyph.
    audio.addDevice(1, {0.5f, 0.5f, false, TransportType::bluetooth, std::nullopt, "DD:EE:FF:00:00:07:output"});
    std::vector<Device> now;
    // Captures the list by reference and returns a copy at each call, so the entry pushed below is
    // seen by the next lookup.
    const auto current = [&] { return now; };
    EXPECT_EQ(outputDeviceSystemImage(audio, 1, current), logo);
    now.push_back({Minor::headset, Device::MajorDeviceClass::audioVideo, "dd:ee:ff:00:00:07"});
    EXPECT_EQ(outputDeviceSystemImage(audio, 1, current), symbol("headphones"));
}

TEST(OutputDeviceIdentification, TheBluetoothLogoIsOurOwnPicture)
{
    EXPECT_FALSE(DeviceImage::appImage("logo.bluetooth").icon().isNull());
    // Symbol names are mapped to icon theme names, and a specific model such as "airpodsmax" ends
    // at the general headphones icon.
    EXPECT_EQ(DeviceImage::iconThemeName("display"), "video-display");
    EXPECT_EQ(DeviceImage::iconThemeName("airpodsmax"), "audio-headphones");
}
