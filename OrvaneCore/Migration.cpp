/*
 * Prints migration lines to a replaceable output, kept in a global under a mutex.
 */
#include "OrvaneCore/Migration.h"

#include <cstdio>
#include <mutex>

namespace orvane {

namespace {
std::mutex g_mutex;
std::function<void(const QString &)> g_output;
} // namespace

void setMigrationOutput(std::function<void(const QString &)> output)
{
    std::lock_guard lock(g_mutex);
    g_output = std::move(output);
}

void printMigration(const QString &oldKeyName)
{
    const QString line = QStringLiteral("Migrating ") + oldKeyName;
    std::function<void(const QString &)> out;
    {
        // Copied under the lock but called after its release, so an output that itself calls
        // setMigrationOutput does not deadlock.
        std::lock_guard lock(g_mutex);
        out = g_output;
    }
    if (out) {
        out(line);
        return;
    }
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace orvane
