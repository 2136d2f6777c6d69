#pragma once

#include "Loggable/ConsoleLogSink.h"

#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace orvane {

// While it lives, what the process prints (Logger::print) goes through a
// ConsoleLogSink of its own into a file, and reads back from there.
class CapturedConsole {
public:
    CapturedConsole();
    ~CapturedConsole();
    CapturedConsole(const CapturedConsole &) = delete;
    CapturedConsole &operator=(const CapturedConsole &) = delete;

    // The lines printed so far.
    QStringList lines() const;
    // Ends the sink, which prints its notes of what it left out, and gives
    // every line printed.
    QStringList finish();

private:
    QTemporaryDir m_dir;
    FILE *m_file = nullptr;
    std::shared_ptr<ConsoleLogSink> m_sink;
};

} // namespace orvane
