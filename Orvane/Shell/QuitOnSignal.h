#pragma once

class QCoreApplication;

namespace orvane {

// SIGTERM, SIGINT and SIGHUP end the app through its normal quit path, so
// that what must be undone at quit is undone.
void quitOnTerminationSignals(QCoreApplication &app);

} // namespace orvane
