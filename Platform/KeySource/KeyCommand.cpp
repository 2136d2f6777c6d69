/*
 * Puts the Qt types used by the app around the plain C++ word parser, so that the accepted names
 * and the error texts come from one place. Text goes in as UTF-8 views; what comes back is either
 * a message or bits and numbers that are cast straight to the app's own types. Those casts hold
 * only while both sides use the same order, which the assertions check at compile time.
 */
#include "Platform/KeySource/KeyCommand.h"

#include "Platform/KeySource/KeyWords.h"

namespace orvane {

// The parser makes a modifier's bit from its place in the word list, and parse() below passes the
// result on unchanged. With these values shift and alt together are 1 | 4 = 5.
static_assert(KeyModifiers::shift == 1 << 0 && KeyModifiers::control == 1 << 1 && KeyModifiers::alt == 1 << 2
                  && KeyModifiers::super == 1 << 3,
              "the modifier words are in the bits' order");
// parse() casts between these two enums, and transitionName() uses the value as an index, so a
// reordering on one side would turn one transition into another.
static_assert(int(KeyCommand::Transition::tap) == int(KeyWords::Transition::tap)
                  && int(KeyCommand::Transition::press) == int(KeyWords::Transition::press)
                  && int(KeyCommand::Transition::release) == int(KeyWords::Transition::release),
              "one transition order");

const std::array<std::pair<MediaKey, const char *>, 12> &KeyCommand::keyNames()
{
    // Filled once, on the first call. The size check makes a key added to the word table fail to
    // build here until the 12 is raised too.
    static const std::array<std::pair<MediaKey, const char *>, 12> all = [] {
        std::array<std::pair<MediaKey, const char *>, 12> names;
        static_assert(KeyWords::keys.size() == names.size());
        for (std::size_t i = 0; i < names.size(); ++i)
            // The names are literals: their text ends in a zero.
            names[i] = {MediaKey{KeyWords::keys[i].bit}, KeyWords::keys[i].name.data()};
        return names;
    }();
    return all;
}

QStringList KeyCommand::modifierNames()
{
    QStringList names;
    for (const std::string_view name : KeyWords::modifiers)
        names << QString::fromLatin1(name.data(), qsizetype(name.size()));
    return names;
}

QString KeyCommand::transitionName(Transition transition)
{
    // at() throws std::out_of_range for a value cast from outside the enum, where plain indexing
    // would read past the table.
    const std::string_view name = KeyWords::transitions.at(std::size_t(transition));
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

std::variant<KeyCommand, QString> KeyCommand::parse(const QString &key, const QStringList &modifiers,
                                                    const QString &transition)
{
    // The views handed to the parser own no text. These byte arrays do, and must live until it
    // returns; a view of a temporary toUtf8() would dangle.
    const QByteArray keyText = key.toUtf8(), transitionText = transition.toUtf8();
    std::vector<QByteArray> modifierTexts;
    std::vector<std::string_view> modifierWords;
    modifierTexts.reserve(std::size_t(modifiers.size()));
    for (const QString &modifier : modifiers)
        modifierTexts.push_back(modifier.toUtf8());
    // A second loop, so that views are taken once the texts are in their final place in the
    // vector.
    for (const QByteArray &text : modifierTexts)
        modifierWords.emplace_back(text.constData(), std::size_t(text.size()));
    const auto parsed = KeyWords::parse(std::string_view(keyText.constData(), std::size_t(keyText.size())), modifierWords,
                                        std::string_view(transitionText.constData(), std::size_t(transitionText.size())));
    // The parser's message is passed on as it is; the string alternative of the result means
    // failure.
    if (const std::string *why = std::get_if<std::string>(&parsed))
        return QString::fromStdString(*why);
    const KeyWords::Words &words = std::get<KeyWords::Words>(parsed);
    return KeyCommand{MediaKey{words.key}, KeyModifiers{words.modifiers}, static_cast<Transition>(words.transition)};
}

} // namespace orvane
