#include "TestSupport/TestSupport.h"
#include "TestSupport/TinyFilesystem.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace orvane::test {

int runGuiTests(int argc, char **argv)
{
    enterPrivateMounts();
    // Widget tests draw offscreen unless a display was set up on purpose.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initTestEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace orvane::test
