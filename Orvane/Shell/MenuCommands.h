#pragma once

#include "Loggable/Loggable.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QMenu;

namespace orvane {

// The app's commands: the About panel (Ctrl+I), the acknowledgements, a
// reset of every setting of the app's own domain, the audio device facts,
// a log file, feedback by mail. A tray app has no menu bar, so they form
// the "Orvane" submenu of the tray menu.
class MenuCommands : public QObject, public Loggable<MenuCommands> {
    Q_OBJECT
public:
    explicit MenuCommands(QObject *parent = nullptr);

    // A new submenu holding the commands, owned by the caller.
    QMenu *makeMenu();

    void showAbout();
    void showAcknowledgements();
    // Asks first; "Confirm" removes every key of the app's domain.
    void restoreToDefaults();
    void openAudioDeviceInfo();
    // Writes a basic log file in the background, then shows it in the file
    // manager; nothing visible when no file could be made.
    void generateLogFile();
    void sendFeedback();

    // Whether "Restore to defaults..." goes ahead: the warning dialog, or a
    // test's answer.
    std::function<bool()> confirmRestore;
    // Opens a URL (the mail client, the file manager); the desktop's by default.
    std::function<bool(const QUrl &)> openUrl;

    // Removes every key stored in the app's own settings domain.
    static void removeAllSettings();
    // "mailto:<address>?subject=FEEDBACK:%20%23%23%23description%23%23%23"
    static QUrl feedbackUrl(const QString &address);
    // The About panel's texts.
    static QString aboutText();
    static QString aboutRightsNotice();

    QMessageBox *aboutPanel() const { return m_about; }

private:
    bool askToRestore();
    void reveal(const QString &path);

    QPointer<QMessageBox> m_about;
};

} // namespace orvane
