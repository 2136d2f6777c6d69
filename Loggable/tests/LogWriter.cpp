// Test helper: logs three lines under two categories through the process's
// default sink, then ends.
#include "Loggable/Loggable.h"

#include <QCoreApplication>

namespace {
class KeyManager : public orvane::Loggable<KeyManager> {};
class AudioModel : public orvane::Loggable<AudioModel> {
public:
    static QString identifier() { return QStringLiteral("Audio"); }
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    KeyManager::logger().notice(QStringLiteral("Listening to keyboard keys"));
    AudioModel::logger().notice(QStringLiteral("Switching to Speakers"));
    AudioModel::logger().error(QStringLiteral("Setting the volume of output device 7 failed: No such entity"));
    return 0;
}
