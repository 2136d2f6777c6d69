/*
 * Builds the page once, in the constructor, section by section, and gives the toggles and pickers
 * bindings to their keys, so reading and storing a choice needs no code here. What is left to keep
 * in step is the note under the media-change picker: redraw() shows or hides it from the stored
 * value, once at the end of construction and again on settings changes.
 */
#include "NowPlaying/Settings/NowPlayingRevealWhenSettingsView.h"

#include "OrvaneCore/ShortcutRecorder.h"
#include "Platform/Workspace/Workspace.h"
#include "ZaverAzo/NotchSettings.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

using NowPlayingSettingsRules::text;

NowPlayingRevealWhenSettingsView::NowPlayingRevealWhenSettingsView(QWidget *parent)
    : SettingsForm(parent), m_recorder(new ShortcutRecorder(NowPlayingShortcut::show))
{
    setObjectName(QStringLiteral("NowPlayingRevealWhenSettingsView"));
    addRow(labelledRow(text("Keyboard Shortcut"), m_recorder));

    auto *playback = new FormSection;
    addToggle(playback, text("On Play"), Keys::nowPlayingShowOnPlay());
    addToggle(playback, text("On Pause"), Keys::nowPlayingShowOnPause());
    // The picker and its note share one widget, so the section treats them as a single row and the
    // note sits directly beneath the picker.
    auto *change = new QWidget;
    auto *column = new QVBoxLayout(change);
    column->setContentsMargins(0, 0, 0, 0);
    m_onChange
        = BoundPicker::make(NowPlayingSettingsRules::mediaChangeOptions(), keyBinding(Keys::nowPlayingShowOnChange()));
    m_onChange->setObjectName(QStringLiteral("onMediaChange"));
    column->addWidget(labelledRow(text("On Media Change"), m_onChange));
    m_note = captionLabel(text("The Now Playing HUD will not be shown when the previous song has nearly ended.\n"
                               "This may interfere with an apps crossfade settings.\n"
                               "If the previous song has nearly ended, and the song is manually changed, the HUD "
                               "might not pop open."));
    m_note->setObjectName(QStringLiteral("manualChangeNote"));
    column->addWidget(m_note);
    playback->addRow(change);
    addSection(playback);

    auto *volume = new FormSection;
    addToggle(volume, text("On Volume Change"), Keys::nowPlayingShowOnVolumeChange());
    addSection(volume);

    auto *active = new FormSection;
    // The caption is put together once, here; redraw() does not revisit it.
    QString activeCaption = text("Disabling this setting will prevent showing the HUD when the frontmost app is the "
                                 "one playing the media.");
    // A Wayland compositor without the foreign-toplevel protocol tells no
    // app which window is in front.
    if (!Workspace::shared().knowsFrontmostApplication())
        activeCaption += QLatin1Char(' ')
            + text("This desktop does not tell apps which window is in front, so the HUD shows here either way.");
    addToggle(active, text("When Playing Application is Active"), Keys::nowPlayingShowWhenKeyWindowActive(), activeCaption);
    addSection(active);

    auto *locked = new FormSection;
    m_locked
        = BoundPicker::make(NowPlayingSettingsRules::lockscreenOptions(), keyBinding(Keys::nowPlayingShowOnLockscreen()));
    m_locked->setObjectName(QStringLiteral("whenLocked"));
    locked->addRow(labelledRow(text("When Locked"), m_locked));
    addSection(locked);

    auto *notch = new FormSection;
    addToggle(notch, text("When Hovering Over Notch"), Keys::notchShowOnHover());
    addToggle(notch, text("When Clicked Inside Notch"), Keys::nowPlayingShowOnClickInNotch(),
              text("Note: this only works when the Orvane settings window is not active"));
    addToggle(notch, text("On Menubar Item Click"), Keys::nowPlayingShowOnMenubarItemClick(),
              text("When the Menubar Item is visible, clicking on it will reveal the Now Playing HUD. The default menu "
                   "can be accessed by Right- or Alt-clicking the item."));
    addSection(notch);
    addStretch();

    // Uses m_note, so it has to come after the sections are built.
    redraw();
    m_changes = onSettingsChange(this, [this] { redraw(); });
}

// The key's name becomes the object name, which is what toggle() searches by.
BoundToggle *NowPlayingRevealWhenSettingsView::addToggle(FormSection *section, const QString &label,
                                                         const Key<bool> &key, const QString &caption)
{
    auto *toggle = BoundToggle::forKey(label, key);
    toggle->setObjectName(key.name());
    // Without a caption the toggle is the row itself; the cast gives both branches of the
    // conditional a common pointer type.
    section->addRow(caption.isEmpty() ? static_cast<QWidget *>(toggle) : withCaption(toggle, caption));
    return toggle;
}

// Searches the page's whole widget tree by object name, so key must be the name of a settings key,
// not a label. Gives null when no toggle carries that name.
BoundToggle *NowPlayingRevealWhenSettingsView::toggle(const QString &key) const
{
    return findChild<BoundToggle *>(key);
}

void NowPlayingRevealWhenSettingsView::redraw()
{
    // The note concerns the manual rule alone, so it is hidden for both "Never" and "Always".
    m_note->setVisible(Keys::nowPlayingShowOnChange().get() == MediaChangeBehavior::manually);
}

} // namespace orvane
