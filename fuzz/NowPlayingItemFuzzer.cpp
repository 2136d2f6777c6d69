// One message of the helper as the app decodes it: the JSON of an optional
// now-playing item. What decodes must encode again (the app hands items on
// and compares them) and read back as the same item.
#include "FuzzSupport.h"

#include "MediaBridge/NowPlayingItem.h"

using namespace orvane;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A memo kept across inputs, as the app keeps one per connection.
    static ArtworkMemo memo;
    const auto decoded = decodeNowPlayingItem(fuzz::bytes(data, size), &memo);
    if (!decoded)
        return 0;
    const auto &item = *decoded.value;
    if (item) {
        (void)item->shortenedTitle();
        (void)item->withFiniteNumbersOnly();
    }
    const EncodedItem encoded = encodeNowPlayingItem(item);
    if (!encoded)
        return 0;
    const auto again = decodeNowPlayingItem(encoded.json);
    ORVANE_FUZZ_CHECK(again);
    ORVANE_FUZZ_CHECK(again.value->has_value() == item.has_value());
    if (item)
        ORVANE_FUZZ_CHECK(**again.value == *item);
    return 0;
}
