#pragma once

#include "Loggable/Loggable.h"
#include "Platform/MailComposer/MailComposer.h"

#include <QUrl>

#include <functional>

namespace orvane {

// The desktop's mail client through `xdg-email`, started with an argument
// vector (never a shell). When it cannot be started, a `mailto:` address
// with the subject and body is opened instead, and the folders of the
// attachments are shown so that the user can attach them by hand.
// Attachments that are not absolute paths of regular files are left out.
class XdgMailComposer : public MailComposer, public Loggable<XdgMailComposer> {
public:
    using Launcher = std::function<bool(const QString &program, const QStringList &arguments)>;
    using UrlOpener = std::function<bool(const QUrl &url)>;

    explicit XdgMailComposer(Launcher launch = startDetached, UrlOpener open = openWithDesktop);

    bool compose(const MailMessage &message) override;

    static QStringList xdgEmailArguments(const MailMessage &message);
    static QUrl mailtoUrl(const MailMessage &message);
    static QStringList usableAttachments(const QStringList &paths);

    static bool startDetached(const QString &program, const QStringList &arguments);
    static bool openWithDesktop(const QUrl &url);

private:
    Launcher m_launch;
    UrlOpener m_open;
};

} // namespace orvane
