/*
 * Turns two command line options into one D-Bus method call and makes it. parse() checks the shape
 * of the arguments, then parseIntent() or parseFocusFilter() checks the words and yields a method
 * name with typed arguments, or an error text. run() sends the call, waits for the reply and turns
 * it into an exit code. Qt finds a slot by its name and argument types, so the bool, double and
 * string values built here must match the slots of IntentsService.
 */
#include "Orvane/Shell/IntentsCommandLine.h"

#include "Orvane/Shell/AppIntents.h"
#include "Orvane/Shell/IntentsService.h"

#include <QDBusMessage>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>

namespace orvane::IntentsCommandLine {

namespace {

Parsed failure(const QString &why)
{
    return Parsed{std::nullopt, why};
}

Parsed success(const QString &method, QVariantList arguments = {})
{
    return Parsed{Call{method, std::move(arguments)}, {}};
}

std::optional<bool> parseBool(const QString &text)
{
    const QString t = text.toLower();
    if (t == QLatin1String("true") || t == QLatin1String("on") || t == QLatin1String("yes") || t == QLatin1String("1"))
        return true;
    if (t == QLatin1String("false") || t == QLatin1String("off") || t == QLatin1String("no") || t == QLatin1String("0"))
        return false;
    return std::nullopt;
}

Parsed parseDuration(const QString &text)
{
    // The number may have a sign, an exponent and a bare point, as in ".5s" or "1e3ms", and spaces
    // may stand before the unit. "1.5min" is captured as 1.5 and min; "5" has no unit and "5S" has
    // a capital, so both are refused.
    static const QRegularExpression form(QStringLiteral(R"(^([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)\s*([a-z]+)$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return failure(QStringLiteral("show-now-playing takes a number and a unit, e.g. 5s, 1.5min, 2h"));
    // The unit's text is sent unchanged, and the service maps it again with the same timeUnit().
    if (AppIntents::timeUnit(m.captured(2)) == AppIntents::TimeUnit::other)
        return failure(QStringLiteral("unknown unit \"%1\" (h, min, s, ms, us, ns, ps)").arg(m.captured(2)));
    return success(QStringLiteral("ShowNowPlayingFor"), {m.captured(1).toDouble(), m.captured(2)});
}

Parsed parseIntent(const QString &text)
{
    // The split is at the first '=', so later ones stay in the value. Without one, eq is -1 and
    // left(-1) returns the whole text. "show-now-playing" thus has no value, while
    // "show-now-playing=" has an empty one, which parseDuration() refuses.
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    const QString name = text.left(eq);
    const std::optional<QString> value = eq < 0 ? std::nullopt : std::optional(text.mid(eq + 1));

    static const std::pair<const char *, const char *> switches[] = {
        {"enable-audio", "EnableAudio"},
        {"enable-brightness", "EnableBrightness"},
        {"enable-keyboard-brightness", "EnableKeyboardBrightness"},
        {"enable-now-playing", "EnableNowPlaying"},
    };
    for (const auto &[intent, method] : switches) {
        if (name != QLatin1String(intent))
            continue;
        // A missing value and an unreadable one both end as no bool, so a bare "enable-audio" is
        // refused rather than read as on.
        const auto enabled = value ? parseBool(*value) : std::nullopt;
        if (!enabled)
            return failure(QStringLiteral("%1 takes true or false").arg(name));
        return success(QLatin1String(method), {*enabled});
    }
    if (name == QLatin1String("show-now-playing"))
        return value ? parseDuration(*value) : success(QStringLiteral("ShowNowPlaying"));
    static const std::pair<const char *, const char *> modes[] = {
        {"audio-event-controller", "SetAudioEventControllerMode"},
        {"brightness-event-controller", "SetBrightnessEventControllerMode"},
    };
    for (const auto &[intent, method] : modes) {
        if (name != QLatin1String(intent))
            continue;
        // Just a missing or empty mode is caught here. Other names go to the running app, which
        // answers with an error when it refuses one.
        if (!value || value->isEmpty())
            return failure(QStringLiteral("%1 takes a mode: %2").arg(name, AppIntents::eventControllerModes().join(", ")));
        return success(QLatin1String(method), {*value});
    }
    return failure(QStringLiteral("unknown intent \"%1\"").arg(name));
}

Parsed parseFocusFilter(const QString &text)
{
    // The order must match the parameters of PerformFocusFilter, because a name's index here is
    // also the index of its argument.
    static const char *const names[] = {"now-playing", "volume", "brightness", "keyboard-brightness"};
    QVariantList shown{true, true, true, true};
    // "volume=off" gives true, false, true, true. Empty parts are skipped, so a trailing comma
    // does no harm and an empty text leaves the four switches on. When a name comes twice, the
    // last value wins.
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList pair = part.trimmed().split(QLatin1Char('='));
        const auto index = std::find_if(std::begin(names), std::end(names),
                                        [&](const char *n) { return pair.first() == QLatin1String(n); });
        // A part needs exactly one '=': "volume" gives one piece and "volume=off=on" three, and
        // both are refused.
        const auto on = pair.size() == 2 ? parseBool(pair.last()) : std::nullopt;
        if (index == std::end(names) || !on)
            return failure(QStringLiteral("--focus-filter takes switches like volume=off,now-playing=on "
                                          "(now-playing, volume, brightness, keyboard-brightness)"));
        shown[index - std::begin(names)] = *on;
    }
    return success(QStringLiteral("PerformFocusFilter"), shown);
}

} // namespace

std::optional<Parsed> parse(const QStringList &arguments)
{
    // indexOf() gives -1 for an absent option, so the larger index is negative when neither is
    // there. For "--intent --focus-filter" it is 1, and the check below refuses the pair instead
    // of reading the second option as an intent's name.
    const qsizetype at
        = std::max(arguments.indexOf(QStringLiteral("--intent")), arguments.indexOf(QStringLiteral("--focus-filter")));
    if (at < 0)
        return std::nullopt;
    if (arguments.size() != 2 || at != 0)
        return failure(QStringLiteral("give one --intent or --focus-filter and its value"));
    return arguments[0] == QLatin1String("--intent") ? parseIntent(arguments[1]) : parseFocusFilter(arguments[1]);
}

void reportFailure(const QDBusMessage &reply, QTextStream &err)
{
    err << "orvane: "
        << (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
                ? QStringLiteral("Orvane is not running")
                : reply.errorMessage())
        << Qt::endl;
}

int run(const Call &call, QDBusConnection bus, QTextStream &out, QTextStream &err)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(IntentsService::serviceName),
                                                          QString::fromLatin1(IntentsService::objectPath),
                                                          QString::fromLatin1(IntentsService::interfaceName), call.method);
    message.setArguments(call.arguments);
    // Blocks for at most ten seconds. A timeout or a missing connection also comes back as an
    // error message, so the one branch below handles those too.
    const QDBusMessage reply = bus.call(message, QDBus::Block, 10000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        reportFailure(reply, err);
        return 1;
    }
    // A method that returns nothing prints nothing; PerformFocusFilter prints its subtitle.
    for (const QVariant &answer : reply.arguments())
        out << answer.toString() << Qt::endl;
    return 0;
}

} // namespace orvane::IntentsCommandLine
