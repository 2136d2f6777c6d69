/*
 * Turns the arguments into one CommandLineRequest and carries nothing out itself. parse() lets Qt
 * split the options, then refuses stray words, and sends anything about keys to parseKey, since
 * those options may be combined. The remaining options stand alone, so they are counted before the
 * one given is turned into a request. Mistakes come back as a usageError request with the reason
 * as text. usage() and parse() both register their options through Options, so the help and the
 * accepted options stay the same.
 */
#include "Orvane/Shell/CommandLine.h"

#include <QCommandLineParser>

namespace orvane {

namespace {
// The option objects are kept as members because they are needed twice: to register with the
// parser and later to ask it what was set.
struct Options {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and leave.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the version and leave.")};
    QCommandLineOption settings{QStringLiteral("settings"),
                                QStringLiteral("Open the settings window (starting Orvane if it does not run).")};
    QCommandLineOption quit{QStringLiteral("quit"), QStringLiteral("Quit the running Orvane and wait until it has.")};
    QCommandLineOption intent{QStringLiteral("intent"),
                              QStringLiteral("Ask the running Orvane for one action, e.g. enable-audio=false, "
                                             "show-now-playing=5s, audio-event-controller=System."),
                              QStringLiteral("action=value")};
    QCommandLineOption focusFilter{QStringLiteral("focus-filter"),
                                   QStringLiteral("Set which HUDs show, e.g. volume=off,now-playing=off (unnamed "
                                                  "switches stay on)."),
                                   QStringLiteral("switches")};
    QCommandLineOption key{QStringLiteral("key"),
                           QStringLiteral("Hand the running Orvane a media key, as a key binding of the desktop does: "
                                          "volume-up, volume-down, mute, brightness-up, brightness-down, "
                                          "keyboard-light-up, keyboard-light-down, play-pause, next, previous, "
                                          "fast-forward, rewind. One call is one press and release; bind it to run "
                                          "again while the key repeats. orvane-key makes the same call from a "
                                          "small program that starts in a few milliseconds: key bindings use it."),
                           QStringLiteral("key")};
    QCommandLineOption modifiers{QStringLiteral("modifiers"),
                                 QStringLiteral("With --key: the modifiers held with it, e.g. shift,alt (shift, "
                                                "control, alt, super), for the finer steps."),
                                 QStringLiteral("list")};
    QCommandLineOption press{QStringLiteral("press"),
                             QStringLiteral("With --key: only the press; the key stays down until a --release of it "
                                            "(for desktops that bind the release too).")};
    QCommandLineOption release{QStringLiteral("release"), QStringLiteral("With --key: only the release.")};

    void addTo(QCommandLineParser &parser) const
    {
        parser.setApplicationDescription(
            QStringLiteral("Orvane shows its own volume, brightness and keyboard-light HUDs and what is playing.\n"
                           "Without options it starts, or opens the settings of the Orvane that runs."));
        // Makes -settings mean --settings; by default Qt would read it as a run of one-letter
        // options.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({help, version, settings, quit, intent, focusFilter, key, modifiers, press, release});
    }
};

CommandLineRequest usageError(const QString &why)
{
    return {CommandLineRequest::Kind::usageError, {}, {}, why};
}

// --key NAME [--modifiers LIST] [--press | --release], and nothing else.
CommandLineRequest parseKey(const QCommandLineParser &parser, const Options &o)
{
    // parse() comes here when any of the four key options is set, so a missing --key means one of
    // its companions was given alone.
    if (!parser.isSet(o.key))
        return usageError(QStringLiteral("--modifiers, --press and --release go with --key."));
    for (const QCommandLineOption *other : {&o.help, &o.version, &o.settings, &o.quit, &o.intent, &o.focusFilter})
        if (parser.isSet(*other))
            return usageError(QStringLiteral("Give one option at a time."));
    // value() returns just the last one given, so "--key mute --key next" would silently drop the
    // mute without this test.
    if (parser.values(o.key).size() > 1 || parser.values(o.modifiers).size() > 1)
        return usageError(QStringLiteral("Give one --key (and one --modifiers) at a time."));
    if (parser.isSet(o.press) && parser.isSet(o.release))
        return usageError(QStringLiteral("Give --press or --release, not both."));
    // An empty transition stands for neither flag, the case the help describes as one press and
    // release.
    const QString transition = parser.isSet(o.press) ? QStringLiteral("press")
        : parser.isSet(o.release)                    ? QStringLiteral("release")
                                                     : QString();
    // Splitting an empty string gives a list with one empty name, not an empty list, so no
    // modifiers is handled apart. "shift,alt" gives two names.
    const QString modifiers = parser.value(o.modifiers);
    const auto parsed = KeyCommand::parse(
        parser.value(o.key), modifiers.isEmpty() ? QStringList() : modifiers.split(QLatin1Char(',')), transition);
    // The result holds either the reason for a refusal or the command; the text must be ruled out
    // before std::get takes the command.
    if (const QString *why = std::get_if<QString>(&parsed))
        return usageError(*why);
    return {CommandLineRequest::Kind::key, {}, std::get<KeyCommand>(parsed), {}};
}

} // namespace

QString CommandLine::usage()
{
    QCommandLineParser parser;
    Options().addTo(parser);
    // The parser names the program after the running one; the usage is ours.
    QString text = parser.helpText();
    // Replaces the first line of the help and keeps the rest from its line break on. If there is
    // no line break, our line stands alone.
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return QStringLiteral("Usage: orvane [options]") + (end >= 0 ? text.mid(end) : QString());
}

// Expects the arguments without the program's name.
CommandLineRequest CommandLine::parse(const QStringList &arguments)
{
    using Kind = CommandLineRequest::Kind;
    QCommandLineParser parser;
    const Options o;
    o.addTo(parser);
    // Qt skips the first entry as the program's name, so one is put in front; otherwise the first
    // real option would be lost. parse() reports a bad option to us, where process() would print
    // it and end the program.
    if (!parser.parse(QStringList{QStringLiteral("orvane")} + arguments))
        return usageError(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    // Must come before the count below, which leaves the key options out: "--modifiers shift"
    // alone would otherwise pass as a plain launch.
    if (parser.isSet(o.key) || parser.isSet(o.modifiers) || parser.isSet(o.press) || parser.isSet(o.release))
        return parseKey(parser, o);
    int asked = 0;
    // An option given with two values counts as 2, so "--intent a=1 --intent b=2" is refused just
    // like "--quit --settings". A repeated flag has no values and counts once, so "--quit --quit"
    // is accepted.
    for (const QCommandLineOption *option : {&o.help, &o.version, &o.settings, &o.quit, &o.intent, &o.focusFilter})
        asked += parser.isSet(*option) ? int(parser.values(*option).size() > 1 ? 2 : 1) : 0;
    if (asked > 1)
        return usageError(QStringLiteral("Give one option at a time."));
    if (parser.isSet(o.help))
        return {Kind::help, {}, {}, {}};
    if (parser.isSet(o.version))
        return {Kind::version, {}, {}, {}};
    if (parser.isSet(o.settings))
        return {Kind::settings, {}, {}, {}};
    if (parser.isSet(o.quit))
        return {Kind::quit, {}, {}, {}};
    // Intents and focus filters share one kind; the option name put first in the list tells the
    // receiver which of them the value belongs to.
    if (parser.isSet(o.intent))
        return {Kind::intent, {QStringLiteral("--intent"), parser.value(o.intent)}, {}, {}};
    if (parser.isSet(o.focusFilter))
        return {Kind::intent, {QStringLiteral("--focus-filter"), parser.value(o.focusFilter)}, {}, {}};
    // Nothing was asked for, which is the plain start.
    return {Kind::launch, {}, {}, {}};
}

} // namespace orvane
