/*
 * Builds two forms of one message, an argument list for xdg-email and a percent-encoded mailto:
 * address, and tries them in that order. compose() reaches the desktop through the two functions
 * given to the constructor, so tests can record the calls. shared() gives out one process-wide
 * composer unless setShared() has put another in front.
 */
#include "Platform/MailComposer/XdgMailComposer.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace orvane {

namespace {
MailComposer *installed = nullptr;
} // namespace

MailComposer &MailComposer::shared()
{
    static XdgMailComposer desktop;
    // The override is looked up on each call and is not owned, so whoever installs one keeps it
    // alive until it is replaced.
    return installed ? *installed : desktop;
}

void MailComposer::setShared(MailComposer *composer)
{
    installed = composer;
}

XdgMailComposer::XdgMailComposer(Launcher launch, UrlOpener open) : m_launch(std::move(launch)), m_open(std::move(open))
{}

QStringList XdgMailComposer::usableAttachments(const QStringList &paths)
{
    QStringList usable;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // A relative path would be looked up in the working directory and could pass isFile() by
        // chance.
        if (QDir::isAbsolutePath(path) && info.isFile())
            usable << QDir::cleanPath(path);
    }
    return usable;
}

QStringList XdgMailComposer::xdgEmailArguments(const MailMessage &message)
{
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), message.subject,
                          QStringLiteral("--body"), message.body};
    for (const QString &path : usableAttachments(message.attachments))
        arguments << QStringLiteral("--attach") << path;
    // An address is never taken for an option: each is a mailto: address.
    for (const QString &recipient : message.recipients)
        arguments << QStringLiteral("mailto:") + recipient;
    return arguments;
}

QUrl XdgMailComposer::mailtoUrl(const MailMessage &message)
{
    QByteArray text = "mailto:";
    QStringList recipients;
    // Only @ stays literal; a comma within a recipient becomes %2C, so the commas joined below
    // only separate recipients.
    for (const QString &recipient : message.recipients)
        recipients << QString::fromLatin1(QUrl::toPercentEncoding(recipient, "@"));
    text += recipients.join(QLatin1Char(',')).toLatin1();
    text += "?subject=" + QUrl::toPercentEncoding(message.subject);
    text += "&body=" + QUrl::toPercentEncoding(message.body);
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

bool XdgMailComposer::compose(const MailMessage &message)
{
    // True means that the program started, not that a mail window appeared.
    if (m_launch(QStringLiteral("xdg-email"), xdgEmailArguments(message)))
        return true;
    logger().notice(QStringLiteral("xdg-email could not be started; opening a mailto: address instead"));
    const bool opened = m_open(mailtoUrl(message));
    QStringList folders;
    for (const QString &path : usableAttachments(message.attachments))
        if (const QString folder = QFileInfo(path).absolutePath(); !folders.contains(folder))
            folders << folder;
    // The folders' results are dropped: the answer tells only whether the mailto: address was
    // opened.
    for (const QString &folder : folders)
        m_open(QUrl::fromLocalFile(folder));
    if (!opened)
        logger().error(QStringLiteral("No mail client took the message"));
    return opened;
}

bool XdgMailComposer::startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

bool XdgMailComposer::openWithDesktop(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace orvane
