// The main of test binaries whose tests serve or dial a fixed port: the
// whole process, and what it starts, lives in a network of its own
// (PrivateNetwork.h).
#include "TestSupport/PrivateNetwork.h"
#include "TestSupport/TestSupport.h"

int main(int argc, char **argv)
{
    // Before Qt or anything else starts a thread or opens a socket.
    orvane::test::enterPrivateNetwork();
    return orvane::test::runGuiTests(argc, argv);
}
