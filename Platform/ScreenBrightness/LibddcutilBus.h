#pragma once

#include "Loggable/Loggable.h"
#include "Platform/ScreenBrightness/DdcBus.h"

#include <QStringList>

namespace orvane {

// DDC/CI through libddcutil, loaded when the bus opens so that the app runs
// (with external monitors that cannot change) where it is not installed.
class LibddcutilBus final : public DdcBus, public Loggable<LibddcutilBus> {
public:
    LibddcutilBus();
    ~LibddcutilBus() override;

    QString open() override;
    // Loads the library alone, whatever devices there are; empty when it
    // loaded (logged with its name), else why not.
    QString loadLibrary();
    // The library's file name once loaded, e.g. libddcutil.so.4.
    const QString &libraryName() const { return m_libraryName; }
    std::vector<DdcMonitor> monitors() override;
    std::optional<DdcLevel> readBrightness(int monitor) override;
    bool writeBrightness(int monitor, int value) override;

    // Why I2C devices can't be used, given which exist and which of them this
    // user may read and write; empty when one can.
    static QString i2cProblem(const QStringList &devices, const QStringList &usable);

private:
    struct Library;
    std::unique_ptr<Library> m_library;
    QString m_libraryName;
    std::vector<void *> m_refs; // the library's display references, by index
};

} // namespace orvane
