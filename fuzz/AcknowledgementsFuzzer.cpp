// The acknowledgements file as the about window reads it.
#include "FuzzSupport.h"

#include "Orvane/Support/AcknowledgementsWindow.h"

using namespace orvane;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const auto &info : AcknowledgementsWindow::decode(fuzz::bytes(data, size)))
        (void)info.license.value_or(info.name + info.link);
    return 0;
}
