#pragma once

// The main of a benchmark that starts our own processes: its logs and theirs
// go to a home of their own (XDG_STATE_HOME, which they inherit), and its own
// log lines stay in memory, so nothing of a run lands in the user's logs.

#include "Loggable/tests/MemoryLogSink.h"

#include "Loggable/FileLogSink.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace orvane::bench {

inline int runQuietBenchmarks(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_STATE_HOME", home.path().toUtf8());
    Logger::setSink(std::make_shared<MemoryLogSink>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace orvane::bench
