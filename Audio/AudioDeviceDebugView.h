#pragma once

#include "Async/Subscription.h"
#include "Platform/AudioSystem/AudioSystem.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace orvane {

// Three facts about the default output device, for diagnosis: its model id,
// its id on the audio server and how it is attached. Follows the default
// output while open; changes nothing. Unreadable facts show as "Unknown"
// ("0" for the id).
class AudioDeviceDebugView : public QWidget {
    Q_OBJECT
public:
    explicit AudioDeviceDebugView(AudioSystem &audio = AudioSystem::shared(), QWidget *parent = nullptr);

    // A new window with a fresh view, titled "Audio Device Info", brought to
    // the front; each call opens another, which deletes itself when closed.
    static AudioDeviceDebugView *openWindow();

    std::optional<QString> modelID() const { return m_modelID; }
    std::optional<AudioDeviceID> audioID() const { return m_audioID; }
    std::optional<QString> transport() const { return m_transport; }
    // The three rows' texts, in order.
    QStringList shownValues() const;

private:
    void read(std::optional<AudioDeviceID> device);

    AudioSystem &m_audio;
    std::optional<QString> m_modelID;
    std::optional<AudioDeviceID> m_audioID;
    std::optional<QString> m_transport;
    QLabel *m_values[3] = {};
    Subscription m_deviceChanges;
};

} // namespace orvane
