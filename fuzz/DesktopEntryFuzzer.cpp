// A desktop entry's text as the workspace reads it from an applications
// folder: its main group, single values, and the Exec line turned into an
// argument vector.
#include "FuzzSupport.h"

#include "Platform/Workspace/DesktopEntry.h"

using namespace orvane;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const auto group = DesktopEntry::mainGroup(text);
    for (const char *key : {"Type", "Name", "Icon", "Exec"}) {
        const auto value = DesktopEntry::value(text, QLatin1String(key));
        const auto it = group.find(QLatin1String(key));
        ORVANE_FUZZ_CHECK(value.has_value() == (it != group.end()));
        ORVANE_FUZZ_CHECK(!value || *value == it->second);
    }
    if (const auto arguments = DesktopEntry::execArguments(text, QStringLiteral("/usr/share/applications/a.desktop")))
        ORVANE_FUZZ_CHECK(!arguments->isEmpty() && !arguments->first().isEmpty());
    return 0;
}
