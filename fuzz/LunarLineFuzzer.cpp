// One reply line from Lunar's socket, as the app reads it: decoded, turned
// into a command, and the command into a level report.
#include "FuzzSupport.h"

#include "LunarSupport/LunarCommand.h"
#include "LunarSupport/LunarLevelSource.h"

#include <cmath>

using namespace orvane;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto decoded = WholeLunarCommand::decode(fuzz::bytes(data, size));
    if (!decoded)
        return 0;
    const LunarCommand command = decoded.value->command();
    if (const auto report = LunarLevelSource::report(command))
        ORVANE_FUZZ_CHECK(!report->level || std::isfinite(*report->level));
    return 0;
}
