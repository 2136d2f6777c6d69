/*
 * Checks the audio settings against the store: the defaults and stored form of each key, the way
 * from a sound's name to its file, and which values pass for a duration. The store tests work in a
 * temporary config home, and a key's accessor has to run before its default can be read by name.
 */
#include "Audio/AudioSettings.h"

#include "Platform/SoundPlayer/SoundPlayer.h"
#include "TestSupport/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace orvane;

TEST(AudioSettings, KeysRegisterTheirDefaultsInTheirStoredForm)
{
    test::TempConfigHome home;
    const std::vector<std::pair<QString, QJsonValue>> registered = {
        {"volumeHudEnabled", true},           {"audioChangedSound", "Beep"},      {"listenToExternalChanges", false},
        {"playSoundWhenAudioChanged", false}, {"audioDisplayPosition", "Bottom"}, {"showMuteAsEmpty", true},
        {"showOnNowPlayingShow", false},
    };
    // Called for their effect: each accessor registers its default, which the loop below then
    // reads by name.
    Keys::volumeHudEnabled();
    Keys::audioChangedSound();
    Keys::listenToExternalChanges();
    Keys::playSoundWhenAudioChanged();
    Keys::audioDisplayPosition();
    Keys::showMuteAsEmpty();
    Keys::showOnNowPlayingShow();
    for (const auto &[name, stored] : registered)
        EXPECT_EQ(SettingsStore::standard().value(name), stored) << name.toStdString();
    // This key has no default, so it reads as empty both through the accessor and by name.
    EXPECT_FALSE(Keys::customAudioChangedSound().get());
    EXPECT_FALSE(SettingsStore::standard().value("customAudioChangedSound"));

    Keys::audioChangedSound().set(SystemSounds::submarine);
    EXPECT_EQ(SettingsStore::standard().persistentValue("audioChangedSound"), QJsonValue("Submarine"));
    // Written past the typed key. Names are matched by case, so "beep" is not "Beep" and cannot be
    // read as a sound.
    SettingsStore::standard().setValue("audioChangedSound", QJsonValue("beep"));
    EXPECT_EQ(Keys::audioChangedSound().get(), SystemSounds::default_); // unreadable reads the default
}

TEST(AudioSettings, SoundsByRawValueAndTheirFiles)
{
    const auto &all = allSystemSounds();
    ASSERT_EQ(all.size(), 16u);
    EXPECT_EQ(all.front(), SystemSounds::default_);
    EXPECT_EQ(all.back(), SystemSounds::custom);
    for (SystemSounds s : all)
        EXPECT_EQ(systemSoundsFromRaw(rawValue(s)), s);
    EXPECT_FALSE(systemSoundsFromRaw("beep"));
    EXPECT_FALSE(systemSoundsFromRaw(""));

    const QUrl beep("qrc:/Audio/sounds/volume.wav");
    // The custom path counts only when the sound is custom; here it is ignored.
    EXPECT_EQ(soundFileURL(SystemSounds::default_, "/tmp/x.wav"), beep);
    // Custom without a file falls back to the beep.
    EXPECT_EQ(soundFileURL(SystemSounds::custom, std::nullopt), beep);
    EXPECT_EQ(soundFileURL(SystemSounds::custom, "/home/me/ding.wav"), QUrl::fromLocalFile("/home/me/ding.wav"));
    EXPECT_EQ(soundFileURL(SystemSounds::glass, std::nullopt), QUrl("qrc:/Audio/sounds/Glass.wav"));
    // Every sound but custom is one of our own files, and plays.
    for (SystemSounds s : all) {
        if (s != SystemSounds::custom) {
            EXPECT_TRUE(SoundPlayer::isReadableSound(soundFileURL(s, std::nullopt))) << rawValue(s).toStdString();
        }
    }
}

TEST(AudioSettings, OnlyADurationCountsAsTheNowPlayingDuration)
{
    EXPECT_EQ(durationFromUserInfo(durationUserInfo(seconds(2))), seconds(2));
    // Zero is a duration in its own right and must not read as none.
    EXPECT_EQ(durationFromUserInfo(durationUserInfo(Duration::zero())), Duration::zero());
    // A bare number is refused whatever its type, as nothing in it says which unit it is in.
    EXPECT_FALSE(durationFromUserInfo(QVariant(2.0)));
    EXPECT_FALSE(durationFromUserInfo(QVariant(qint64(2))));
    EXPECT_FALSE(durationFromUserInfo(QVariant()));
}
