/*
 * Shows three facts about the default output device in a small widget. The constructor builds the
 * rows, reads the device once and then subscribes to output changes; each change runs read()
 * again, which refills the stored optionals and then the labels from shownValues(). The labels
 * array, m_values and the shownValues() list share one row order, so they must change together.
 */
#include "Audio/AudioDeviceDebugView.h"

#include "OrvaneCore/SettingsViews.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

namespace {
QString text(const char *english)
{
    return QCoreApplication::translate("Audio", english);
}
} // namespace

AudioDeviceDebugView::AudioDeviceDebugView(AudioSystem &audio, QWidget *parent) : QWidget(parent), m_audio(audio)
{
    setObjectName(QStringLiteral("AudioDeviceDebugView"));
    setMinimumSize(200, 200);
    auto *page = new QVBoxLayout(this);
    auto *section = new FormSection(nullptr, this);
    // The macro only marks the strings for the translation tools; text() looks them up at run
    // time, in the same "Audio" context.
    const char *labels[] = {QT_TRANSLATE_NOOP("Audio", "Model ID"), QT_TRANSLATE_NOOP("Audio", "Audio ID"),
                            QT_TRANSLATE_NOOP("Audio", "Transport")};
    for (int i = 0; i < 3; ++i) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new QLabel(text(labels[i]), row));
        line->addStretch();
        m_values[i] = new QLabel(row);
        m_values[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(m_values[i]);
        section->addRow(row);
    }
    page->addWidget(section);
    page->addStretch();
    // The labels must exist by now, since read() writes straight into m_values.
    read(m_audio.defaultOutputDevice());
    m_deviceChanges = m_audio.defaultOutputDeviceChanges().subscribe(
        [this](const std::optional<AudioDeviceID> &device) { read(device); });
}

void AudioDeviceDebugView::read(std::optional<AudioDeviceID> device)
{
    m_audioID = device;
    m_modelID = device ? m_audio.modelUID(*device) : std::nullopt;
    // Cleared first, so a device whose type can't be read doesn't keep the previous device's
    // transport.
    m_transport.reset();
    if (device)
        if (const auto type = m_audio.transportType(*device))
            m_transport = name(*type);
    const QStringList values = shownValues();
    for (int i = 0; i < 3; ++i)
        m_values[i]->setText(values[i]);
}

QStringList AudioDeviceDebugView::shownValues() const
{
    const QString unknown = text("Unknown");
    return {m_modelID.value_or(unknown), QString::number(m_audioID.value_or(0)), m_transport.value_or(unknown)};
}

AudioDeviceDebugView *AudioDeviceDebugView::openWindow()
{
    auto *view = new AudioDeviceDebugView;
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setWindowTitle(text("Audio Device Info"));
    view->show();
    view->raise();
    view->activateWindow();
    return view;
}

} // namespace orvane
