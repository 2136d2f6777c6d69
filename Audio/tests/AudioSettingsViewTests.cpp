// The volume page and the audio device window.
#include "Audio/AudioDeviceDebugView.h"
#include "Audio/AudioSettingsView.h"
#include "OrvaneCore/SettingsTab.h"
#include "Platform/AudioSystem/InMemoryAudioSystem.h"
#include "Platform/SoundPlayer/tests/RecordingSoundPlayer.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// Builds the page on a temporary config home with a recording player. The order of members
// matters: home comes first, so it is in place before the settings are touched and goes away last.
struct AudioPageTest : ::testing::Test {
    test::TempConfigHome home;
    SettingsDomain &defaults = SettingsStore::standard();
    RecordingSoundPlayer player;
    std::optional<QString> nextChoice;
    int chooserCalls = 0;
    std::unique_ptr<AudioSettingsView> page;

    AudioPageTest()
    {
        // The shared player is set before the page is built, so no sound can reach a real one.
        SoundPlayer::setShared(&player);
        // Takes the place of the file dialog, which would block the test. It reads nextChoice at
        // each call, so a test can change the answer between clicks.
        page = std::make_unique<AudioSettingsView>([this](QWidget *) {
            ++chooserCalls;
            return nextChoice;
        });
    }
    ~AudioPageTest() override
    {
        // The page goes first, while its player is still set; then the shared pointer is cleared
        // before the player itself is destroyed.
        page.reset();
        SoundPlayer::setShared(nullptr);
    }

    // Acts like a user picking an entry. Qt emits activated only for user input, not for
    // setCurrentIndex, so it is emitted by hand, and the events are run so that the page catches
    // up.
    void choose(SystemSounds sound)
    {
        const int index = page->soundPicker()->findData(rawValue(sound));
        page->soundPicker()->setCurrentIndex(index);
        emit page->soundPicker()->activated(index);
        test::drainEvents();
    }
};
} // namespace

TEST_F(AudioPageTest, ThePickerListsTheSoundsInOrderAndWidensForTheLongNames)
{
    QStringList shown;
    for (int i = 0; i < page->soundPicker()->count(); ++i)
        shown << page->soundPicker()->itemText(i);
    // In alphabetical order except for Custom, which comes last.
    EXPECT_EQ(shown,
              QStringList({"Basso", "Beep", "Blow", "Bottle", "Frog", "Funk", "Glass", "Hero", "Morse", "Ping", "Pop",
                           "Purr", "Sosumi", "Submarine", "Tink", "Custom"}));
    EXPECT_EQ(page->soundPicker()->currentText(), "Beep");
    for (SystemSounds s : soundPickerOrder()) {
        const bool wide = s == SystemSounds::sosumi || s == SystemSounds::submarine || s == SystemSounds::custom;
        EXPECT_EQ(soundPickerWidth(s), wide ? 80 : 70) << rawValue(s).toStdString();
    }
    // Measured while Beep is chosen, at 70; Submarine needs 80, hence the 10 more.
    const int narrow = page->soundPicker()->width();
    choose(SystemSounds::submarine);
    EXPECT_EQ(page->soundPicker()->width(), narrow + 10);
}

TEST_F(AudioPageTest, ChoosingASoundPlaysItOnceEvenWithPlayOff)
{
    ASSERT_FALSE(Keys::playSoundWhenAudioChanged().get());
    choose(SystemSounds::submarine);
    EXPECT_EQ(defaults.persistentValue("audioChangedSound"), QJsonValue("Submarine"));
    // Exactly one sound, although choose both changes the index and emits activated.
    EXPECT_EQ(player.played(), std::vector<QUrl>{soundFileURL(SystemSounds::submarine, std::nullopt)});
    page->previewButton()->click();
    EXPECT_EQ(player.played().size(), 2u);
    // persistentValue gives only what was really stored. The default does not count, so empty
    // means the key was left alone.
    EXPECT_FALSE(defaults.persistentValue("playSoundWhenAudioChanged")); // nothing else written
}

TEST_F(AudioPageTest, CustomShowsTheFileRowGreyedWhilePlayIsOffAndPlaysBeepWithoutAFile)
{
    EXPECT_FALSE(page->customRow()->isVisibleTo(page.get()));
    choose(SystemSounds::custom);
    // The page is never shown in this test, so isVisible would be false throughout; isVisibleTo
    // asks whether the row would show if the page did.
    EXPECT_TRUE(page->customRow()->isVisibleTo(page.get()));
    EXPECT_FALSE(page->customRow()->isEnabledTo(page.get()));
    EXPECT_FALSE(page->fileName()->isVisibleTo(page.get()));
    // With no file chosen yet, custom plays the default sound.
    EXPECT_EQ(player.played().back(), soundFileURL(SystemSounds::default_, std::nullopt));

    page->playSwitch()->setChecked(true);
    test::drainEvents();
    EXPECT_TRUE(page->customRow()->isEnabledTo(page.get()));
}

TEST_F(AudioPageTest, ChoosingAFileThenTheTrashButton)
{
    choose(SystemSounds::custom);
    page->playSwitch()->setChecked(true);
    test::drainEvents();
    // nextChoice is still empty at this point, so the chooser is asked but nothing may be stored.
    page->chooseFileButton()->click(); // cancelled
    EXPECT_EQ(chooserCalls, 1);
    EXPECT_FALSE(defaults.persistentValue("customAudioChangedSound"));

    nextChoice = "/home/someone/sounds/bell.wav";
    page->chooseFileButton()->click();
    test::drainEvents();
    EXPECT_EQ(defaults.persistentValue("customAudioChangedSound"), QJsonValue("/home/someone/sounds/bell.wav"));
    // The setting keeps the whole path; the page shows only the last part of it.
    EXPECT_EQ(page->fileName()->text(), "bell.wav");
    EXPECT_TRUE(page->removeFileButton()->isVisibleTo(page.get()));

    page->removeFileButton()->click();
    test::drainEvents();
    // The button removes the key altogether and does not store an empty path.
    EXPECT_FALSE(defaults.persistentValue("customAudioChangedSound"));
    EXPECT_FALSE(page->fileName()->isVisibleTo(page.get()));
}

// Play is Orvane's own sound: on and off write its key and no file but
// Orvane's own settings.
TEST_F(AudioPageTest, PlayWritesOnlyItsOwnKey)
{
    // The folder that holds the settings files, one per domain, so a write to another domain would
    // show up as a second file.
    const QDir folder = QFileInfo(home.settingsFile(SettingsStore::appDomainName)).dir();
    for (bool on : {true, false}) {
        page->playSwitch()->setChecked(on);
        // Read straight after the switch, without running events: the write happens at once.
        EXPECT_EQ(defaults.persistentValue("playSoundWhenAudioChanged"), QJsonValue(on));
        EXPECT_EQ(folder.entryList({"*.json"}, QDir::Files), QStringList{QString(SettingsStore::appDomainName) + ".json"})
            << on;
    }
}

TEST_F(AudioPageTest, TheTogglesWriteTheirKeysAndTheWholePageGreysOutWithTheHUDOff)
{
    // The boxes are found by object name, which is the name of their settings key. A missing one
    // gives null, and the assertion stops the test before it is used.
    auto *external = page->findChild<QCheckBox *>("listenToExternalChanges");
    auto *mute = page->findChild<QCheckBox *>("showMuteAsEmpty");
    ASSERT_TRUE(external && mute);
    EXPECT_EQ(external->text(), "Show on External Volume Event");
    // Flips whatever state the box is in, so the check does not depend on the default.
    mute->setChecked(!mute->isChecked());
    EXPECT_EQ(defaults.persistentValue("showMuteAsEmpty"), QJsonValue(mute->isChecked()));

    Keys::volumeHudEnabled().set(false);
    test::drainEvents();
    EXPECT_FALSE(external->isEnabledTo(page.get()));
    EXPECT_FALSE(page->soundPicker()->isEnabledTo(page.get()));
    EXPECT_FALSE(page->tab()->enableSwitch()->isChecked());
    EXPECT_EQ(page->tab()->enableSwitch()->text(), "Enable Volume HUD");
    // The switch has to stay usable while the rest is grey, or the HUD could not be turned on
    // again from this page.
    EXPECT_TRUE(page->tab()->enableSwitch()->isEnabled());
}

namespace {
struct DeviceCase {
    const char *name;
    std::optional<InMemoryAudioSystem::Device> device;
    // In the order model, device number, transport.
    QStringList shown;
};
InMemoryAudioSystem::Device deviceWith(std::optional<TransportType> transport, std::optional<QString> model)
{
    InMemoryAudioSystem::Device d;
    d.transportType = transport;
    d.modelUID = std::move(model);
    return d;
}
} // namespace

TEST(AudioDeviceDebugView, ShowsTheDefaultOutputsFacts)
{
    const std::vector<DeviceCase> cases = {
        {"no default output", std::nullopt, {"Unknown", "0", "Unknown"}},
        {"USB without a model id", deviceWith(TransportType::usb, std::nullopt), {"Unknown", "7", "USB"}},
        {"a transport outside the table", deviceWith(TransportType::unknown, "m"), {"m", "7", "Unknown"}},
        {"no transport at all", deviceWith(std::nullopt, "m"), {"m", "7", "Unknown"}},
        {"built-in speakers", deviceWith(TransportType::builtIn, "Speakers"), {"Speakers", "7", "Built-In"}},
    };
    for (const DeviceCase &c : cases) {
        InMemoryAudioSystem audio;
        // The first device added becomes the default output. Without one the view shows 0 as the
        // number and Unknown for the rest.
        if (c.device)
            audio.addDevice(7, *c.device);
        AudioDeviceDebugView view(audio);
        EXPECT_EQ(view.shownValues(), c.shown) << c.name;
        // Looks into the labels too, since shownValues alone would not prove that the text is on
        // screen.
        QStringList labels;
        for (auto *l : view.findChildren<QLabel *>())
            labels << l->text();
        for (const QString &s : c.shown)
            EXPECT_TRUE(labels.contains(s)) << c.name;
    }
}

TEST(AudioDeviceDebugView, FollowsTheDefaultOutputWhileOpenAndEachOpeningIsANewWindow)
{
    InMemoryAudioSystem audio;
    audio.addDevice(3, deviceWith(TransportType::builtIn, "Speakers"));
    audio.addDevice(9, deviceWith(TransportType::airPlay, "Living Room"));
    AudioDeviceDebugView view(audio);
    // Device 3 was added first and is the default, so adding 9 changes nothing until it is chosen.
    EXPECT_EQ(view.shownValues(), (QStringList{"Speakers", "3", "Built-In"}));
    audio.setDefaultOutputDevice(9);
    test::drainEvents();
    EXPECT_EQ(view.shownValues(), (QStringList{"Living Room", "9", "AirPlay"}));
    audio.setDefaultOutputDevice(std::nullopt);
    test::drainEvents();
    EXPECT_EQ(view.shownValues(), (QStringList{"Unknown", "0", "Unknown"}));

    // openWindow takes no audio system, so the shared one must be set before the first call.
    AudioSystem::setShared(&audio);
    // A QPointer turns null when its object is deleted, which is how the end of each window is
    // seen below.
    QPointer<AudioDeviceDebugView> first = AudioDeviceDebugView::openWindow();
    QPointer<AudioDeviceDebugView> second = AudioDeviceDebugView::openWindow();
    EXPECT_NE(first, second);
    EXPECT_EQ(first->windowTitle(), "Audio Device Info");
    EXPECT_TRUE(first->isVisible() && second->isVisible());
    EXPECT_GE(first->minimumWidth(), 200);
    first->close();
    second->close();
    test::drainEvents();
    // Deferred deletions are not carried out by ordinary event processing here, so they are asked
    // for by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    // audio is a local variable, so the shared pointer must be cleared before it goes out of
    // scope.
    AudioSystem::setShared(nullptr);
}
