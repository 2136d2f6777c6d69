/*
 * Puts a sink that writes to a temporary file in the console's place. finish() removes it again,
 * and the destructor runs finish() before closing the file, because the sink still prints its
 * notes as it ends.
 */
#include "Loggable/tests/CapturedConsole.h"

#include <QFile>

namespace orvane {

CapturedConsole::CapturedConsole()
    : m_file(std::fopen(QFile::encodeName(m_dir.filePath("console")).constData(), "w")),
      m_sink(std::make_shared<ConsoleLogSink>(m_file))
{
    Logger::setConsole(m_sink);
}

CapturedConsole::~CapturedConsole()
{
    finish();
    std::fclose(m_file);
}

QStringList CapturedConsole::lines() const
{
    // Lines may still sit in the stdio buffer, where the second handle cannot see them.
    std::fflush(m_file);
    QFile f(m_dir.filePath("console"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

QStringList CapturedConsole::finish()
{
    // A second call finds no sink and just reads the file again.
    if (m_sink) {
        Logger::setConsole(nullptr);
        m_sink.reset();
    }
    return lines();
}

} // namespace orvane
