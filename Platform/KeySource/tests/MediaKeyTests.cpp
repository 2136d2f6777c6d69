/*
 * Checks MediaKey as a set of bits: how it is written as text, and how sets are joined,
 * subtracted, intersected and compared.
 */
#include "Platform/KeySource/MediaKey.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(MediaKey, TextFormNamesMembersInBitOrder)
{
    EXPECT_EQ(MediaKey{}.description(), "[]");
    EXPECT_EQ((MediaKey::mute | MediaKey::volumeUp | MediaKey::volumeDown).description(), "[volumeUp, volumeDown, mute]");
    EXPECT_EQ((MediaKey{4096} | MediaKey::playPause).description(), "[playPause]"); // unnamed bits are left out
    MediaKey all;
    for (const auto &[key, name] : MediaKey::members())
        all |= key;
    // Twelve members fill the low twelve bits, (1 << 12) - 1, so 4096 above is the first unnamed
    // bit.
    EXPECT_EQ(all.rawValue, 4095);
    EXPECT_EQ(all.description(),
              "[playPause, previous, next, rewind, fastForward, brightnessUp, brightnessDown, "
              "volumeUp, volumeDown, mute, keyboardBrightnessUp, keyboardBrightnessDown]");
}

TEST(MediaKey, SetsCombineAndTakeAway)
{
    const MediaKey volume = MediaKey::volumeUp | MediaKey::volumeDown | MediaKey::mute;
    EXPECT_TRUE(volume.contains(MediaKey::volumeDown | MediaKey::mute));
    // Every key asked for must be in the set: mute is, playPause is not.
    EXPECT_FALSE(volume.contains(MediaKey::mute | MediaKey::playPause));
    // Taking away playPause, which is not in the set, changes nothing.
    EXPECT_EQ(volume - (MediaKey::mute | MediaKey::playPause), MediaKey::volumeUp | MediaKey::volumeDown);
    EXPECT_EQ(volume & (MediaKey::mute | MediaKey::playPause), MediaKey::mute);
    EXPECT_TRUE((volume - volume).isEmpty());
}
