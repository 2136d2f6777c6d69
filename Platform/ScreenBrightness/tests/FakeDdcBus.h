#pragma once

#include "Platform/ScreenBrightness/DdcBus.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

namespace orvane::test {

// Monitors in memory behind a DDC bus. The test keeps the state; the bus the
// brightness layer makes from it records which thread each call came on.
struct FakeDdcState {
    struct Monitor {
        QByteArray edid;
        DdcLevel level;
        bool answers = true;
    };

    std::mutex mutex;
    QString problem;
    std::vector<Monitor> monitors;
    std::vector<std::pair<int, int>> writes; // monitor, value
    QStringList callThreads;
    int writesStarted = 0; // including those waiting at the gate
    // Held by a test, it keeps writes waiting on the DDC thread.
    std::mutex writeGate;

    // A factory for the brightness layer.
    static std::function<std::unique_ptr<DdcBus>()> factory(std::shared_ptr<FakeDdcState> state);
    std::vector<std::pair<int, int>> writesSoFar();
    QStringList threadsSoFar();
    int writesStartedSoFar();
};

// A base EDID block whose product name is name.
QByteArray fakeEdid(const QByteArray &name);

} // namespace orvane::test
