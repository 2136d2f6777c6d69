// The byte stream from the helper's socket as the app reads it: cut into
// frames under the message cap, arriving in pieces of any size, each frame
// decoded as an item with one memo for the connection. The first byte picks
// how the rest is split into reads.
#include "FuzzSupport.h"

#include "MediaBridge/HelperService.h"
#include "MediaBridge/NowPlayingItem.h"
#include "Platform/ServiceConnection/FrameReader.h"

using namespace orvane;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t piece = size_t(data[0]) + 1;
    const QByteArray stream = fuzz::bytes(data + 1, size - 1);
    FrameReader reader(HelperService::maxMessageSize);
    ArtworkMemo memo;
    QByteArray reassembled;
    for (qsizetype at = 0; at < stream.size(); at += qsizetype(piece)) {
        if (!reader.feed(QByteArrayView(stream).sliced(at, qMin(qsizetype(piece), stream.size() - at))))
            break;
        while (const auto frame = reader.takeFrame()) {
            ORVANE_FUZZ_CHECK(frame->size() <= qsizetype(HelperService::maxMessageSize));
            reassembled += encodeFrame(*frame);
            (void)decodeNowPlayingItem(*frame, &memo);
        }
    }
    // The frames taken are the stream's own bytes, in order.
    ORVANE_FUZZ_CHECK(stream.startsWith(reassembled));
    return 0;
}
