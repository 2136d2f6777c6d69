/*
 * Runs a binary's tests under a QCoreApplication, entering the private mount namespace before Qt
 * can start a thread.
 */
#include <QCoreApplication>

#include "TestSupport/TestSupport.h"
#include "TestSupport/TinyFilesystem.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    orvane::test::enterPrivateMounts();
    QCoreApplication app(argc, argv);
    orvane::test::initTestEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
