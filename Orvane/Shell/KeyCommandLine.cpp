/*
 * Sends one key command to the running app and turns the answer into an exit code. run() spells
 * the parsed key, modifiers and transition as the words that KeyCommandService::Key() parses
 * again, then blocks until the reply or the timeout.
 */
#include "Orvane/Shell/KeyCommandLine.h"

#include "Orvane/Shell/IntentsCommandLine.h"
#include "Orvane/Shell/IntentsService.h"
#include "Orvane/Shell/KeyCommandService.h"

#include <QDBusMessage>
#include <QTextStream>

namespace orvane::KeyCommandLine {

namespace {
QStringList modifierWords(KeyModifiers modifiers)
{
    QStringList words;
    const QStringList names = KeyCommand::modifierNames();
    // Bit n stands for names[n], so bits 0 and 2 give the first and third names. The order of
    // modifierNames() must therefore follow the bits.
    for (int bit = 0; bit < names.size(); ++bit)
        if (modifiers.contains(quint8(1u << bit)))
            words << names[bit];
    return words;
}

QString keyWord(MediaKey key)
{
    for (const auto &[member, name] : KeyCommand::keyNames())
        if (member == key)
            return QString::fromLatin1(name);
    return {};
}
} // namespace

int run(const KeyCommand &command, QDBusConnection bus, QTextStream &err, int timeoutMs)
{
    if (!bus.isConnected()) {
        err << "orvane: no session bus to reach Orvane on: " << bus.lastError().message() << Qt::endl;
        return 1;
    }
    // The call goes to the bus name held by the intents service, but to the separate keys object.
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromLatin1(IntentsService::serviceName), QString::fromLatin1(KeyCommandService::objectPath),
        QString::fromLatin1(KeyCommandService::interfaceName), QStringLiteral("Key"));
    message << keyWord(command.key) << modifierWords(command.modifiers) << KeyCommand::transitionName(command.transition);
    const QDBusMessage reply = bus.call(message, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ErrorMessage)
        return 0;
    IntentsCommandLine::reportFailure(reply, err);
    return 1;
}

} // namespace orvane::KeyCommandLine
