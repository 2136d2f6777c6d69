/*
 * Turns the arguments into one CommandLineRequest and leaves acting on it to the caller. usage()
 * and parse() fill their parsers from the same Options, so the help lists just what is accepted.
 * parse() turns down malformed input and combined options before it picks a kind, and no arguments
 * at all mean launch.
 */
#include "Orvane/CommandLine.h"

#include <QCommandLineParser>

namespace orvane {

namespace {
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

    void addTo(QCommandLineParser &parser) const
    {
        parser.setApplicationDescription(
            QStringLiteral("Orvane shows its own volume, brightness and keyboard-light HUDs and what is playing.\n"
                           "Without options it starts, or opens the settings of the Orvane that runs."));
        // With this mode -quit is read as --quit, not as the four short options q, u, i and t.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({help, version, settings, quit, intent, focusFilter});
    }
};
} // namespace

QString CommandLine::usage()
{
    QCommandLineParser parser;
    Options().addTo(parser);
    // The parser names the program after the running one; the usage is ours.
    QString text = parser.helpText();
    // Everything up to the first line break is replaced, while the break itself and the text after
    // it stay. Should there be no break, our line stands alone.
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return QStringLiteral("Usage: orvane [options]") + (end >= 0 ? text.mid(end) : QString());
}

CommandLineRequest CommandLine::parse(const QStringList &arguments)
{
    using Kind = CommandLineRequest::Kind;
    QCommandLineParser parser;
    const Options o;
    o.addTo(parser);
    // The parser takes the first entry for the program's name, so one is put in front; without it
    // the first real argument would be skipped. Errors come back as text, as parse() neither
    // prints nor exits.
    if (!parser.parse(QStringList{QStringLiteral("orvane")} + arguments))
        return {Kind::usageError, {}, parser.errorText()};
    if (!parser.positionalArguments().isEmpty())
        return {Kind::usageError, {}, QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first())};
    int asked = 0;
    // An option with several values counts as 2, so that repeating it is refused like a
    // combination: --quit alone gives 1, --quit --settings gives 1 + 1 = 2, and --intent a=1
    // --intent b=2 gives 2.
    for (const QCommandLineOption *option : {&o.help, &o.version, &o.settings, &o.quit, &o.intent, &o.focusFilter})
        asked += parser.isSet(*option) ? int(parser.values(*option).size() > 1 ? 2 : 1) : 0;
    if (asked > 1)
        return {Kind::usageError, {}, QStringLiteral("Give one option at a time.")};
    if (parser.isSet(o.help))
        return {Kind::help, {}, {}};
    if (parser.isSet(o.version))
        return {Kind::version, {}, {}};
    if (parser.isSet(o.settings))
        return {Kind::settings, {}, {}};
    if (parser.isSet(o.quit))
        return {Kind::quit, {}, {}};
    if (parser.isSet(o.intent))
        return {Kind::intent, {QStringLiteral("--intent"), parser.value(o.intent)}, {}};
    // Focus filters share Kind::intent; the switch's name travels in front of the value to tell
    // the two apart.
    if (parser.isSet(o.focusFilter))
        return {Kind::intent, {QStringLiteral("--focus-filter"), parser.value(o.focusFilter)}, {}};
    return {Kind::launch, {}, {}};
}

} // namespace orvane
