#pragma once

#include "Async/Subscription.h"
#include "Audio/AudioSettings.h"
#include "OrvaneCore/SettingsViews.h"

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace orvane {

class SettingsTab;

// The sounds the picker offers, in its order (Beep second, as it is shown).
const std::array<SystemSounds, 16> &soundPickerOrder();
// The picker is wider for the longer names.
int soundPickerWidth(SystemSounds selection);

// Asks the user for one audio file; none when cancelled or failed.
using AudioFileChooser = std::function<std::optional<QString>(QWidget *parent)>;
// The desktop's own file dialog (through Qt's platform theme, the portal
// where there is one), for audio files.
std::optional<QString> chooseAudioFileWithDialog(QWidget *parent);

// The volume HUD's page: the shared bar-HUD frame for the volume HUD, with
// when the HUD also shows, how mute is drawn, and the change sound: the
// sound, a preview, and a file of the user's own for "Custom". Choosing a
// sound plays it at once, whatever "Play" says; turning "Play" on turns the
// desktop's own volume feedback off.
class AudioSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit AudioSettingsView(AudioFileChooser chooseFile = chooseAudioFileWithDialog, QWidget *parent = nullptr);

    SettingsTab *tab() const { return m_tab; }
    QComboBox *soundPicker() const { return m_sound; }
    QCheckBox *playSwitch() const { return m_play; }
    QPushButton *previewButton() const { return m_preview; }
    QWidget *customRow() const { return m_customRow; }
    QPushButton *chooseFileButton() const { return m_chooseFile; }
    QLabel *fileName() const { return m_fileName; }
    QPushButton *removeFileButton() const { return m_removeFile; }

    void redraw();

private:
    QWidget *makeSoundSection();
    void chooseFile();

    AudioFileChooser m_chooseAudioFile;
    SettingsTab *m_tab = nullptr;
    std::vector<std::pair<QCheckBox *, const Key<bool> *>> m_toggles;
    QCheckBox *m_play = nullptr;
    QComboBox *m_sound = nullptr;
    QPushButton *m_preview = nullptr;
    QWidget *m_customRow = nullptr;
    QPushButton *m_chooseFile = nullptr;
    QLabel *m_fileName = nullptr;
    QPushButton *m_removeFile = nullptr;
    Subscription m_changes;
};

} // namespace orvane
