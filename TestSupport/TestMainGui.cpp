#include <QApplication>

#include "TestSupport/TestSupport.h"
#include "TestSupport/TinyFilesystem.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    orvane::test::enterPrivateMounts();
    // Widget tests draw offscreen unless a display was set up on purpose.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    orvane::test::initTestEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
