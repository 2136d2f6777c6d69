#pragma once

#include "Platform/KeySource/KeyCommand.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// What `orvane` was asked on its command line.
struct CommandLineRequest {
    enum class Kind {
        launch, // start the app, or reopen the running one
        settings, // the same, with the settings window open
        quit, // quit the running app
        help, // print the usage
        version, // print the version
        intent, // one call of the running app's intents or Focus filter
        key, // a media key for the running app, from a desktop's key binding
        usageError // print what is wrong and the usage
    };
    Kind kind = Kind::launch;
    // The intent's arguments as the intents command line reads them
    // ("--intent", "show-now-playing=5s"), or the error.
    QStringList intent;
    std::optional<KeyCommand> key;
    QString error;
};

namespace CommandLine {
// arguments: without the program's name.
CommandLineRequest parse(const QStringList &arguments);
QString usage();
} // namespace CommandLine

} // namespace orvane
