/*
 * Builds the app's menu and carries out its entries. makeMenu() ties each entry to a method here
 * or to the updater. Most act at once, but the log file takes several steps: generateLogFile()
 * starts the work, its callback passes the path to reveal(), and that asks the file manager to
 * select the file or else opens the folder.
 */
#include "Orvane/Shell/MenuCommands.h"

#include "Audio/AudioDeviceDebugView.h"
#include "Orvane/Support/AcknowledgementsWindow.h"
#include "Orvane/Support/LogStore.h"
#include "Orvane/Support/Updater.h"
#include "OrvaneCore/Bundle.h"
#include "Platform/SessionBus/SessionBus.h"
#include "Platform/Settings/SettingsDomain.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace orvane {

// restoreToDefaults(), reveal() and sendFeedback() go through these two callables instead of using
// the dialog or QDesktopServices directly, so what they hold decides how the question is asked and
// how a URL opens.
MenuCommands::MenuCommands(QObject *parent)
    : QObject(parent),
      confirmRestore([this] { return askToRestore(); }),
      openUrl([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{}

QMenu *MenuCommands::makeMenu()
{
    // The menu has no parent, so the caller has to delete it.
    auto *menu = new QMenu(QStringLiteral("Orvane"));
    menu->setObjectName(QStringLiteral("MenuCommands"));
    QAction *about = menu->addAction(tr("About Orvane"), this, &MenuCommands::showAbout);
    about->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    menu->addAction(tr("Acknowledgements"), this, &MenuCommands::showAcknowledgements);
    menu->addAction(tr("Restore to defaults..."), this, &MenuCommands::restoreToDefaults);
    // The menu is made each time it opens, so its state is read now.
    QAction *update = menu->addAction(tr("Check for Updates…"), [] { UpdaterViewModel::shared().checkForUpdates(); });
    update->setEnabled(UpdaterViewModel::shared().canCheckForUpdates().get());
    menu->addSeparator();
    menu->addAction(tr("Audio Device Info..."), this, &MenuCommands::openAudioDeviceInfo);
    menu->addAction(tr("Generate Log File"), this, &MenuCommands::generateLogFile);
    menu->addAction(tr("Send feedback to Orvane"), this, &MenuCommands::sendFeedback);
    return menu;
}

QString MenuCommands::aboutText()
{
    const Bundle &bundle = Bundle::main();
    // The text is HTML, so the inserted values are escaped. The notice is escaped before its line
    // breaks become <br>, or the tags would show as text. arg() with several values fills the
    // places in one pass, so a "%1" inside a value is left alone.
    return QStringLiteral("<h3>Orvane</h3><p>%1 (%2)</p><p><b>Hi there! 😊</b></p><p>%3</p>")
        .arg(bundle.shortVersion().value_or(QString()).toHtmlEscaped(),
             bundle.buildVersion().value_or(QString()).toHtmlEscaped(),
             aboutRightsNotice().toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
}

QString MenuCommands::aboutRightsNotice()
{
    return QStringLiteral(ORVANE_ABOUT_RIGHTS_NOTICE);
}

void MenuCommands::showAbout()
{
    // The panel deletes itself when closed, so m_about must read as null after that, or the calls
    // below would use a deleted window. While the panel is open, choosing the entry again brings
    // the same one forward.
    if (!m_about) {
        m_about = new QMessageBox(QMessageBox::NoIcon, tr("About Orvane"), aboutText(), QMessageBox::Ok);
        m_about->setObjectName(QStringLiteral("AboutPanel"));
        m_about->setAttribute(Qt::WA_DeleteOnClose);
        m_about->setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
        m_about->setWindowFlag(Qt::WindowMinimizeButtonHint, false);
        m_about->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
        m_about->setModal(false);
    }
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

void MenuCommands::showAcknowledgements()
{
    AcknowledgementsWindow::show();
}

bool MenuCommands::askToRestore()
{
    QMessageBox alert(QMessageBox::Warning, tr("Warning"), tr("Warning"));
    alert.setInformativeText(tr("This will remove all your chosen settings."));
    QPushButton *confirm = alert.addButton(tr("Confirm"), QMessageBox::AcceptRole);
    alert.addButton(tr("Cancel"), QMessageBox::RejectRole);
    alert.exec();
    // Comparing with the Confirm button means that Cancel, Escape and closing the window count as
    // a no.
    return alert.clickedButton() == confirm;
}

void MenuCommands::restoreToDefaults()
{
    if (confirmRestore())
        removeAllSettings();
}

// Deletes the stored keys one by one and writes no default values in their place. It does not ask;
// the question is put in restoreToDefaults().
void MenuCommands::removeAllSettings()
{
    SettingsDomain &domain = SettingsStore::standard();
    for (const QString &key : domain.persistentKeys())
        domain.removeValue(key);
}

void MenuCommands::openAudioDeviceInfo()
{
    AudioDeviceDebugView::openWindow();
}

void MenuCommands::generateLogFile()
{
    // Without a path, nothing is opened.
    LogStore::generateLogFileInBackground(false, this, [this](const std::optional<QString> &path) {
        if (path)
            reveal(*path);
    });
}

// The file manager selects the file (org.freedesktop.FileManager1); without
// one, its folder opens.
void MenuCommands::reveal(const QString &path)
{
    QDBusMessage show = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URLs, not plain paths, and a startup id, which is left empty
    // here.
    show.setArguments({QStringList{QUrl::fromLocalFile(path).toString()}, QString()});
    // The call is asynchronous, so a slow file manager does not freeze the app. No answer within
    // three seconds counts as an error and leads to the folder.
    auto *watcher = new QDBusPendingCallWatcher(SessionBus::main().connection().asyncCall(show, 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, path](QDBusPendingCallWatcher *w) {
        // The watcher is still emitting its signal here, so it must not be deleted directly.
        w->deleteLater();
        if (!w->isError())
            return;
        logger().info(QStringLiteral("No file manager selects files (%1); opening the folder").arg(w->error().name()));
        openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    });
}

QUrl MenuCommands::feedbackUrl(const QString &address)
{
    const QString text = QStringLiteral("mailto:") + address + QStringLiteral("?subject=FEEDBACK: ###description###");
    // What a URL query may hold stays as it is.
    const QByteArray encoded = QUrl::toPercentEncoding(text, "!$&'()*+,;=:@/?");
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

void MenuCommands::sendFeedback()
{
    const QUrl url = feedbackUrl(supportEmailAddress());
    // A text that the strict parse rejects gives an invalid URL, and then nothing opens.
    if (url.isValid())
        openUrl(url);
}

} // namespace orvane
