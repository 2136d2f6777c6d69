/*
 * Hands the whole run to runGuiTests() and returns its result.
 */
#include "TestSupport/TestSupport.h"

int main(int argc, char **argv)
{
    return orvane::test::runGuiTests(argc, argv);
}
