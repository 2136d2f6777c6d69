#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

struct MailMessage {
    QStringList recipients;
    QString subject;
    QString body;
    QStringList attachments; // absolute file paths, in order
    bool operator==(const MailMessage &) const = default;
};

// Opens the user's mail client with a new message filled in. It only hands
// the message over; the user sends it (or not).
class MailComposer {
public:
    virtual ~MailComposer() = default;
    // False when no mail client could be asked.
    virtual bool compose(const MailMessage &message) = 0;

    static MailComposer &shared();
    // Tests install a composer of their own; nullptr restores the desktop's.
    static void setShared(MailComposer *composer);
};

} // namespace orvane
