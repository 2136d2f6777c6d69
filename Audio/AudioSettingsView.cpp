/*
 * Builds the volume settings page and keeps it in step with the stored keys. A user action writes
 * to a key, and the settings subscription then calls redraw, which reads the keys back into the
 * widgets, so the keys hold the state and the widgets mirror it. The switch and position of the
 * HUD itself go through the bindings handed to the tab. redraw uses the widgets that
 * makeSoundSection creates, so the constructor builds that section before it draws for the first
 * time.
 */
#include "Audio/AudioSettingsView.h"

#include "Audio/AudioModel.h"
#include "OrvaneCore/SettingsTab.h"
#include "Platform/Symbols/SymbolCatalogue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace orvane {

namespace {
QString text(const char *english)
{
    return QCoreApplication::translate("Audio", english);
}

// The fallback text labels the button when the catalogue has no picture for the symbol, and is the
// tooltip in both cases, so an icon-only button still says what it does.
QPushButton *symbolButton(const QString &symbol, const QString &fallback, const char *name, QWidget *parent)
{
    const QIcon icon = SymbolCatalogue::shared().image(symbol);
    auto *button = icon.isNull() ? new QPushButton(fallback, parent) : new QPushButton(icon, QString(), parent);
    button->setObjectName(name);
    button->setToolTip(fallback);
    return button;
}
} // namespace

// Both the combo box items and the index of a user's choice are read from this one array, so the
// two can't drift apart. It isn't the enum's order: default_ is 0 in the enum but sits at index 1
// here.
const std::array<SystemSounds, 16> &soundPickerOrder()
{
    using S = SystemSounds;
    static const std::array<SystemSounds, 16> order
        = {S::basso, S::default_, S::blow, S::bottle, S::frog,   S::funk,      S::glass, S::hero,
           S::morse, S::ping,     S::pop,  S::purr,   S::sosumi, S::submarine, S::tink,  S::custom};
    return order;
}

// Width in pixels before the room redraw adds for the arrow: "Sosumi", "Submarine" and "Custom"
// end up at 80 + 30 = 110, the others at 100.
int soundPickerWidth(SystemSounds selection)
{
    const bool longName = selection == SystemSounds::sosumi || selection == SystemSounds::submarine
        || selection == SystemSounds::custom;
    return longName ? 80 : 70;
}

std::optional<QString> chooseAudioFileWithDialog(QWidget *parent)
{
    const QString path = QFileDialog::getOpenFileName(
        parent, text("Choose a file"), QString(), text("Audio files (*.wav *.aiff *.aif *.mp3 *.m4a *.ogg *.flac)"));
    // The dialog returns an empty string when cancelled; turned into none here, it can't be stored
    // as a path.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

// The chooser is a parameter so that a caller can supply a file without opening a dialog.
AudioSettingsView::AudioSettingsView(AudioFileChooser chooseFile, QWidget *parent)
    : QWidget(parent), m_chooseAudioFile(std::move(chooseFile))
{
    setObjectName(QStringLiteral("AudioSettingsView"));
    auto *content = new QWidget;
    auto *sections = new QVBoxLayout(content);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(14);
    // Makes a checkbox tied to a boolean key and records the pair for redraw. The connection holds
    // the key by reference and m_toggles holds its address, so a key passed here must outlive the
    // view.
    auto toggle = [this](const Key<bool> &key, const QString &label) {
        auto *box = new QCheckBox(label);
        box->setObjectName(key.name());
        connect(box, &QCheckBox::toggled, this, [&key](bool on) { key.set(on); });
        m_toggles.emplace_back(box, &key);
        return box;
    };

    auto *triggers = FormSection::titled(QCoreApplication::translate("Orvane", "Triggers"), content);
    triggers->addRow(withCaption(toggle(Keys::listenToExternalChanges(), text("Show on External Volume Event")),
                                 text("When the volume gets changed by external devices (e.g. headphones) or control "
                                      "center, the HUD will be shown.")));
    triggers->addRow(toggle(Keys::showOnNowPlayingShow(), text("Show when Now Playing is Shown")));
    sections->addWidget(triggers);
    auto *mute = new FormSection(nullptr, content);
    mute->addRow(toggle(Keys::showMuteAsEmpty(), text("Show Mute as Empty")));
    sections->addWidget(mute);
    sections->addWidget(makeSoundSection());

    m_tab = new SettingsTab(BarHUDKind::volume, keyBinding(Keys::volumeHudEnabled()),
                            keyBinding(Keys::audioDisplayPosition()), content, this);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_tab);

    // The handlers are already connected at this point, which is why redraw blocks signals while
    // it fills the widgets in.
    redraw();
    m_changes = onSettingsChange(this, [this] { redraw(); });
}

QWidget *AudioSettingsView::makeSoundSection()
{
    auto *section = FormSection::titled(text("Sound"));
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    // Kept out of m_toggles because redraw also needs this value to enable the custom file row.
    m_play = new QCheckBox(text("Play"), row);
    m_play->setObjectName(QStringLiteral("playSoundWhenAudioChanged"));
    // Only Orvane's own sound: the desktop's volume sound comes from its
    // daemon's key handling, which the media keys are taken from in Orvane's
    // mode, so there is nothing of the desktop's to turn off.
    connect(m_play, &QCheckBox::toggled, this, [](bool on) { Keys::playSoundWhenAudioChanged().set(on); });
    line->addWidget(m_play);
    m_sound = new QComboBox(row);
    m_sound->setObjectName(QStringLiteral("audioChangedSound"));
    m_sound->setAccessibleName(text("System"));
    for (SystemSounds s : soundPickerOrder())
        m_sound->addItem(rawValue(s), rawValue(s)); // names as they are, untranslated
    // activated is emitted for a user's choice only, not for redraw's setCurrentIndex, so a
    // settings change from elsewhere makes no sound. It also fires when the current item is picked
    // again, which replays it.
    connect(m_sound, &QComboBox::activated, this, [this](int index) {
        // Stored before playing: playSoundNow is given no sound, so the new choice has to be in
        // the settings by then.
        Keys::audioChangedSound().set(soundPickerOrder().at(index));
        AudioModel::playSoundNow();
        redraw();
    });
    line->addWidget(m_sound);
    line->addWidget(new QLabel(text("when the volume is changed."), row));
    m_preview = symbolButton(QStringLiteral("play"), text("Play"), "preview", row);
    m_preview->setFlat(true);
    translucentButton(m_preview);
    connect(m_preview, &QPushButton::clicked, this, [] { AudioModel::playSoundNow(); });
    line->addWidget(m_preview);
    line->addStretch();
    section->addRow(row);

    m_customRow = new QWidget;
    auto *custom = new QHBoxLayout(m_customRow);
    custom->setContentsMargins(0, 0, 0, 0);
    m_chooseFile = new QPushButton(text("Choose a file"), m_customRow);
    m_chooseFile->setObjectName(QStringLiteral("chooseFile"));
    connect(m_chooseFile, &QPushButton::clicked, this, &AudioSettingsView::chooseFile);
    custom->addWidget(m_chooseFile);
    custom->addStretch();
    m_fileName = new QLabel(m_customRow);
    m_fileName->setObjectName(QStringLiteral("fileName"));
    custom->addWidget(m_fileName);
    m_removeFile = symbolButton(QStringLiteral("trash"), text("Remove"), "removeFile", m_customRow);
    m_removeFile->setFlat(true);
    // Only the key is cleared; the label and this button disappear when the settings change
    // reaches redraw.
    connect(m_removeFile, &QPushButton::clicked, this, [] { Keys::customAudioChangedSound().reset(); });
    custom->addWidget(m_removeFile);
    section->addRow(m_customRow);
    return section;
}

// The chooser gets this view as the dialog's parent. The new file name appears through the
// settings subscription, not from here.
void AudioSettingsView::chooseFile()
{
    // A failed or cancelled choice leaves the stored file as it was.
    if (const auto path = m_chooseAudioFile(this))
        Keys::customAudioChangedSound().set(*path);
}

// Can be called at any time after construction and writes no key itself.
void AudioSettingsView::redraw()
{
    for (auto &[box, key] : m_toggles) {
        // Without the blocker, setChecked would emit toggled and write the value back to the key,
        // from inside the handler of that key's change.
        const QSignalBlocker quiet(box);
        box->setChecked(key->get());
    }
    const bool play = Keys::playSoundWhenAudioChanged().get();
    const SystemSounds sound = Keys::audioChangedSound().get();
    {
        const QSignalBlocker quietPlay(m_play), quietSound(m_sound);
        m_play->setChecked(play);
        // Looked up by the raw value stored as item data, since the enum's number isn't the
        // picker's index.
        m_sound->setCurrentIndex(m_sound->findData(rawValue(sound)));
    }
    m_sound->setFixedWidth(soundPickerWidth(sound) + 30); // room for the arrow
    // The row belongs to the custom sound alone. With "Play" off it stays visible but greyed out,
    // while the picker and the preview remain usable.
    m_customRow->setVisible(sound == SystemSounds::custom);
    m_customRow->setEnabled(play);
    // The label and the remove button exist for the user only while a path is stored. Just the
    // last part is shown: "/music/ding.wav" reads "ding.wav".
    const auto path = Keys::customAudioChangedSound().get();
    m_fileName->setVisible(bool(path));
    m_removeFile->setVisible(bool(path));
    m_fileName->setText(path ? QFileInfo(*path).fileName() : QString());
}

} // namespace orvane
