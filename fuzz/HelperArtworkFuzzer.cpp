// A cover's bytes as the helper takes them (libjpeg and libpng): decoded
// within the memory limit, recompressed and wrapped as the TIFF it sends.
#include "FuzzSupport.h"

#include "MediaBridge/MediaImage.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    orvane::fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto picture
        = orvane::MediaImage::fromData(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!picture)
        return 0;
    ORVANE_FUZZ_CHECK(picture->tiffRepresentation());
    const auto recompressed = picture->recompressed(0.5);
    ORVANE_FUZZ_CHECK(recompressed && recompressed->tiffRepresentation());
    return 0;
}
