// A recorded shortcut's stored form: the settings value (a JSON text in a
// string) and the text itself, then the codes as a grab looks them up. What
// reads must store again as the same shortcut.
#include "FuzzSupport.h"

#include "Platform/Shortcuts/Shortcut.h"
#include "Platform/Shortcuts/ShortcutCodes.h"

using namespace orvane;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::setUp(argc, argv);
    return 0;
}

namespace {
void use(const std::optional<Shortcut> &shortcut)
{
    if (!shortcut)
        return;
    (void)ShortcutCodes::keysym(shortcut->carbonKeyCode);
    if (const auto roles = ShortcutCodes::roles(shortcut->carbonModifiers))
        ORVANE_FUZZ_CHECK(ShortcutCodes::carbonModifiers(*roles) == shortcut->carbonModifiers);
    const auto stored = shortcut->toSetting();
    ORVANE_FUZZ_CHECK(stored);
    ORVANE_FUZZ_CHECK(Shortcut::fromSetting(*stored) == shortcut);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    if (const auto value = fuzz::jsonValue(input)) {
        use(Shortcut::fromSetting(*value));
        use(Shortcut::fromJson(*value));
    }
    use(Shortcut::fromJsonText(QString::fromUtf8(input)));
    return 0;
}
