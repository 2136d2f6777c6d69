#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class QTextStream;

namespace orvane {

// `orvane --intent NAME[=VALUE]` and `orvane --focus-filter SWITCHES`: one
// call of the running app's intents interface (IntentsService), made by a
// short-lived process that never opens the display.
//
//   --intent enable-audio=false            (also enable-brightness,
//                                           enable-keyboard-brightness,
//                                           enable-now-playing)
//   --intent show-now-playing[=5s]         (h, min, s, ms, us, ns, ps)
//   --intent audio-event-controller=System (also brightness-event-controller)
//   --focus-filter volume=off,now-playing=off
//                                          (now-playing, volume, brightness,
//                                           keyboard-brightness; unnamed
//                                           switches are on)
namespace IntentsCommandLine {

struct Call {
    QString method;
    QVariantList arguments;
    bool operator==(const Call &) const = default;
};

struct Parsed {
    std::optional<Call> call;
    QString error; // set when there is no call
};

// None when the arguments (program name excluded) ask for neither option,
// so the app starts as usual.
std::optional<Parsed> parse(const QStringList &arguments);

// Makes the call on the bus; prints the answer (if any) to out and a failure
// to err. The process's exit code: 0 on success.
int run(const Call &call, QDBusConnection bus, QTextStream &out, QTextStream &err);

// A refused call of the running app as the command line reports it: "Orvane
// is not running" when nobody holds its name, else the app's own message.
void reportFailure(const QDBusMessage &reply, QTextStream &err);

} // namespace IntentsCommandLine

} // namespace orvane
