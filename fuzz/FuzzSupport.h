#pragma once

#include "Loggable/Logger.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

// What every fuzz target shares: one application object for the process,
// log entries dropped (a run writes millions), and private XDG folders so
// nothing a target writes reaches the user's own.
namespace orvane::fuzz {

class DroppedLogs final : public LogSink {
public:
    void write(const LogEntry &) override {}
};

// The scratch folder of this run; XDG_CONFIG_HOME, XDG_CACHE_HOME and
// XDG_RUNTIME_DIR point into it. In memory where the system has a place for
// that: the settings' atomic writes sync to disk, which on a busy disk slows a
// run to a few inputs a second.
inline QString scratchFolder()
{
    static const QString base
        = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static QTemporaryDir dir(base + QStringLiteral("/orvane-fuzz-XXXXXX"));
    return dir.path();
}

// For LLVMFuzzerInitialize: the application object and the folders. The
// object lives until the process ends.
template <class App = QCoreApplication>
void setUp(int *argc, char ***argv)
{
    qputenv("QT_LOGGING_RULES", "*=false");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static App *app = new App(*argc, *argv);
    (void)app;
    const QString root = scratchFolder();
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME"}) {
        const QString dir = root + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, dir.toUtf8());
    }
    Logger::setSink(std::make_shared<DroppedLogs>());
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Any JSON value, scalars included (a document holds only arrays and objects).
inline std::optional<QJsonValue> jsonValue(const QByteArray &text)
{
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "]");
    if (!doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().first();
}

// A broken expectation: reported like a crash, with the input kept.
#define ORVANE_FUZZ_CHECK(condition)                                                                                   \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);                        \
            abort();                                                                                                   \
        }                                                                                                              \
    } while (0)

} // namespace orvane::fuzz
