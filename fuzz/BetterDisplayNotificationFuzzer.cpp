// The JSON text of one BetterDisplay OSD notification, as the app reads it
// off the bus (a string, so valid UTF-16): decoded, turned into a command,
// and the command into a level report.
#include "FuzzSupport.h"

#include "BetterDisplaySupport/BetterDisplayCommand.h"
#include "BetterDisplaySupport/BetterDisplayLevelSource.h"
#include "BetterDisplaySupport/BetterDisplaySupport.h"

#include <cmath>

using namespace orvane;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString object = QString::fromUtf8(fuzz::bytes(data, size));
    const auto decoded = BetterDisplayCommand::decode(object.toUtf8());
    if (!decoded)
        return 0;
    const auto command = BetterDisplaySupport::command(*decoded.value);
    if (!command)
        return 0;
    ORVANE_FUZZ_CHECK(!command->value || std::isfinite(*command->value));
    if (const auto report = BetterDisplayLevelSource::report(decoded.value->displayID, *command))
        ORVANE_FUZZ_CHECK(!report->level || std::isfinite(*report->level));
    return 0;
}
