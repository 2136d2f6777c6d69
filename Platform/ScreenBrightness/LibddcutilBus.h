#pragma once

#include "Platform/ScreenBrightness/DdcBus.h"

#include <QStringList>

namespace orvane {

// DDC/CI through libddcutil, loaded when the bus opens so that the app runs
// (with external monitors that cannot change) where it is not installed.
class LibddcutilBus final : public DdcBus {
public:
    LibddcutilBus();
    ~LibddcutilBus() override;

    QString open() override;
    std::vector<DdcMonitor> monitors() override;
    std::optional<DdcLevel> readBrightness(int monitor) override;
    bool writeBrightness(int monitor, int value) override;

    // Why I2C devices can't be used, given which exist and which of them this
    // user may read and write; empty when one can.
    static QString i2cProblem(const QStringList &devices, const QStringList &usable);

private:
    struct Library;
    std::unique_ptr<Library> m_library;
    std::vector<void *> m_refs; // the library's display references, by index
};

} // namespace orvane
