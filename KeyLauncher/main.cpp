// orvane-key: hands one media key to the running Orvane, as a desktop's key
// binding runs it (`bindsym XF86AudioRaiseVolume exec orvane-key volume-up`).
// The same call as `orvane --key`, from a program that links libdbus alone:
// the app's own executable loads some eighty libraries before its first
// line, which a key pressed again and again would pay each time.
#include "Platform/KeySource/KeyWords.h"

#include <dbus/dbus.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// In milliseconds, the longest a key binding waits for an answer.
constexpr int replyTimeoutMs = 5000;

void printUsage(std::FILE *to)
{
    using namespace orvane::KeyWords;
    // The key table holds a name and a bit per entry, so the names are copied out for joined();
    // the modifiers are already plain words.
    std::array<std::string_view, keys.size()> names;
    for (std::size_t i = 0; i < keys.size(); ++i)
        names[i] = keys[i].name;
    std::fprintf(to,
                 "Usage: orvane-key KEY [--modifiers LIST] [--press | --release]\n"
                 "Hands the running Orvane a media key, as a key binding of the desktop does.\n"
                 "One call is one press and release; bind it to run again while the key repeats.\n\n"
                 "  KEY               %s\n"
                 "  --modifiers LIST  the modifiers held with it, e.g. shift,alt (%s)\n"
                 "  --press           only the press; the key stays down until a --release of it\n"
                 "  --release         only the release\n\n"
                 "Exit status: 0 when Orvane took the key, 1 when it does not run or takes no such key now,\n"
                 "2 for a word it does not know.\n",
                 joined(names.data(), names.size()).c_str(), joined(modifiers.data(), modifiers.size()).c_str());
}

// A string_view need not end in a zero byte, which D-Bus strings require, hence the copy. libdbus
// takes the address of the pointer and copies the text, so the local string may go on return.
bool appendString(DBusMessageIter *iter, std::string_view text)
{
    const std::string copy(text);
    const char *data = copy.c_str();
    return dbus_message_iter_append_basic(iter, DBUS_TYPE_STRING, &data);
}

// Builds the arguments in the order key, list of modifiers, transition. The caller owns the
// message; null means that memory ran out.
DBusMessage *keyCall(const orvane::KeyWords::Words &words)
{
    using namespace orvane::KeyWords;
    DBusMessage *message = dbus_message_new_method_call(busName, objectPath, interfaceName, "Key");
    if (!message)
        return nullptr;
    std::string_view key;
    for (const KeyName &name : keys)
        if (name.bit == words.key)
            key = name.name;
    DBusMessageIter iter, list;
    // Once a step fails the later ones are skipped, and the half-built message is dropped below.
    bool built = true;
    dbus_message_iter_init_append(message, &iter);
    built = built && appendString(&iter, key);
    built = built && dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &list);
    // Bit n stands for modifiers[n]: a mask of 5 appends entries 0 and 2. The list goes out in
    // table order, and empty when no bit is set.
    for (std::size_t bit = 0; built && bit < modifiers.size(); ++bit)
        if (words.modifiers & (1u << bit))
            built = appendString(&list, modifiers[bit]);
    built = built && dbus_message_iter_close_container(&iter, &list);
    built = built && appendString(&iter, transitions.at(std::size_t(words.transition)));
    if (!built) {
        dbus_message_unref(message);
        return nullptr;
    }
    return message;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    // Parsed before the bus is opened, so help and a wrong word are answered without a session
    // bus. The result holds either the reason for a refusal or the request.
    const auto parsed = orvane::KeyWords::parseArguments(arguments);
    if (const std::string *why = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "orvane-key: %s\n\n", why->c_str());
        printUsage(stderr);
        return 2;
    }
    const auto &request = std::get<orvane::KeyWords::Arguments>(parsed);
    if (request.help) {
        printUsage(stdout);
        return 0;
    }

    DBusError error;
    dbus_error_init(&error);
    // A private connection: nothing else in this process shares it, and it
    // closes with the process.
    DBusConnection *bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    if (!bus) {
        std::fprintf(stderr, "orvane-key: no session bus to reach Orvane on: %s\n",
                     dbus_error_is_set(&error) ? error.message : "unknown error");
        dbus_error_free(&error);
        return 1;
    }
    // libdbus ends the process by default when a bus connection is lost; switched off, a loss
    // comes back as an error that can be printed.
    dbus_connection_set_exit_on_disconnect(bus, false);
    DBusMessage *call = keyCall(request.words);
    if (!call) {
        std::fprintf(stderr, "orvane-key: out of memory\n");
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
        return 1;
    }
    // Blocks until the answer or the timeout. An error reply also comes back as null with error
    // filled in, so a non-null reply means success and its content isn't read.
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(bus, call, replyTimeoutMs, &error);
    // Sending doesn't take over the caller's reference.
    dbus_message_unref(call);
    int status = 0;
    if (!reply) {
        // The bus itself gives this error when nobody owns the name, which tells a missing Orvane
        // from one that refuses the key.
        const bool absent = dbus_error_has_name(&error, DBUS_ERROR_SERVICE_UNKNOWN);
        std::fprintf(stderr, "orvane-key: %s\n",
                     absent ? "Orvane is not running" : (error.message ? error.message : "no answer"));
        status = 1;
    } else {
        dbus_message_unref(reply);
    }
    dbus_error_free(&error);
    // A private connection has to be closed before its last reference is dropped.
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return status;
}
