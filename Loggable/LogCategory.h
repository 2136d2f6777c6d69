#pragma once

#include "Loggable/Logger.h"

#include <QLoggingCategory>
#include <QString>

namespace orvane {

// Every logger's (subsystem, category) is also a Qt logging category, named
// "<subsystem>.<category>" (for example "com.plovix.Orvane.AudioSubSystem"),
// so QT_LOGGING_RULES and qtlogging.ini govern what reaches Qt's message
// output, as for any Qt program:
//
//   QT_LOGGING_RULES="com.plovix.Orvane.AudioSubSystem.info=false"   notices and infos off
//   QT_LOGGING_RULES="com.plovix.Orvane.*=false"                     every line off
//
// Levels map onto Qt's: debug → debug, info and notice → info, error →
// warning, fault → critical. The rules govern that output only: the log
// file keeps every entry (see FileLogSink).
namespace LogCategory {

// Made on first use and kept for the rest of the process.
const QLoggingCategory &of(const QString &subsystem, const QString &category);
QtMsgType messageType(LogLevel level);
// The entry's message on Qt's message output under its category, unless the
// rules turn that category's level off.
void output(const LogEntry &entry);

} // namespace LogCategory

} // namespace orvane
