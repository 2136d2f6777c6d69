/*
 * Reads desktop entries and turns their Exec line into an argument vector. The text goes through
 * fixed stages: mainGroup picks the keys and undoes the string escapes, tokenize splits the result
 * and removes the quotes, and expand fills in field codes. The order matters, because backslashes
 * are read twice, first as string escapes and then as escapes inside quotes. Failure at a later
 * stage makes execArguments give none, so no partly understood command is returned.
 */
#include "Platform/Workspace/DesktopEntry.h"

#include "Platform/Workspace/Workspace.h"

#include <QStandardPaths>

namespace orvane::DesktopEntry {

namespace {

struct Token {
    QString text;
    // Remembered after the quotes are gone, because field codes are expanded only in arguments
    // without any.
    bool quoted = false;
};

// \s \n \t \r and \\ of string values.
QString unescapeString(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's': out += u' '; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case '\\': out += u'\\'; break;
        default:
            // An unknown escape keeps its backslash, so that tokenize still sees pairs such as \"
            // and \$.
            out += c;
            out += next;
            break;
        }
    }
    return out;
}

// Arguments are separated by spaces; inside double quotes a backslash
// escapes ", `, $ and itself.
std::optional<QList<Token>> tokenize(const QString &exec)
{
    QList<Token> tokens;
    Token current;
    bool inToken = false;
    bool inQuotes = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (inQuotes) {
            if (c == u'\\' && i + 1 < exec.size() && QStringLiteral("\"`$\\").contains(exec[i + 1]))
                current.text += exec[++i];
            else if (c == u'"')
                inQuotes = false;
            else
                current.text += c;
        } else if (c == u' ') {
            if (inToken)
                tokens.append(std::exchange(current, {}));
            inToken = false;
        } else if (c == u'"') {
            // Setting inToken here makes "" an argument of its own, though empty. Quotes may also
            // open in the middle: a"b c" is the single argument ab c, and counts as quoted as a
            // whole.
            inQuotes = inToken = current.quoted = true;
        } else {
            current.text += c;
            inToken = true;
        }
    }
    // An unclosed quote makes the whole line unusable.
    if (inQuotes)
        return std::nullopt;
    if (inToken)
        tokens.append(current);
    return tokens;
}

// Field codes of an unquoted argument. None for an unknown code.
std::optional<QString> expand(const QString &arg, const QString &name, const QString &path)
{
    QString out;
    for (qsizetype i = 0; i < arg.size(); ++i) {
        if (arg[i] != u'%') {
            out += arg[i];
            continue;
        }
        // A lone % at the end is an error; a literal one is written %%, so 50%% becomes 50%.
        if (++i == arg.size())
            return std::nullopt;
        const QChar code = arg[i];
        if (code == u'%')
            out += u'%';
        else if (code == u'c')
            out += name;
        else if (code == u'k')
            out += path;
        else if (!QStringLiteral("fFuUidDnNvm").contains(code))
            return std::nullopt;
    }
    return out;
}

} // namespace

std::map<QString, QString> mainGroup(const QString &entryText)
{
    std::map<QString, QString> keys;
    bool inMainGroup = false;
    for (const QString &rawLine : entryText.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            // A later group, such as one for an action, ends the main one, so its own Exec does
            // not replace the app's.
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (inMainGroup && eq >= 0)
            keys[line.left(eq).trimmed()] = unescapeString(line.mid(eq + 1).trimmed());
    }
    return keys;
}

std::optional<QString> value(const QString &entryText, const QString &key)
{
    const auto keys = mainGroup(entryText);
    const auto it = keys.find(key);
    return it == keys.end() ? std::nullopt : std::optional(it->second);
}

std::optional<QStringList> execArguments(const QString &entryText, const QString &entryPath)
{
    const auto keys = mainGroup(entryText);
    // A missing Exec is treated as an empty one, which yields no arguments and so none at the end.
    const QString exec = keys.count(QStringLiteral("Exec")) ? keys.at(QStringLiteral("Exec")) : QString();
    const QString name = keys.count(QStringLiteral("Name")) ? keys.at(QStringLiteral("Name")) : QString();
    const auto tokens = tokenize(exec);
    if (!tokens)
        return std::nullopt;
    QStringList args;
    for (const Token &t : *tokens) {
        if (t.quoted) {
            args.append(t.text);
            continue;
        }
        // Expansion comes after splitting, so a Name with spaces stays one argument: %c with "Test
        // App" gives "Test App", not two words.
        const auto expanded = expand(t.text, name, entryPath);
        if (!expanded)
            return std::nullopt;
        // An argument that was only field codes for files goes away.
        if (!expanded->isEmpty())
            args.append(*expanded);
    }
    if (args.isEmpty() || args.first().isEmpty())
        return std::nullopt;
    return args;
}

QString locate(const QString &bundleID)
{
    // The check keeps path separators out of the file name, so the search can't leave the
    // applications folders.
    if (!isValidBundleIdentifier(bundleID))
        return {};
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, bundleID + QStringLiteral(".desktop"));
}

} // namespace orvane::DesktopEntry
