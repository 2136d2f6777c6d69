// What an MPRIS player sends about itself, as the helper maps it onto an
// item: Player properties (GetAll, then changes) with any D-Bus value types,
// a bus name, a desktop entry and the cover's bytes; then the item made
// of them and the item's JSON, which the app must be able to read.
#include "FuzzSupport.h"

#include "MediaBridge/NowPlayingItem.h"
#include "Platform/Mpris/MprisPlayerState.h"

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QGuiApplication>

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstring>

using namespace orvane;

namespace {
const char *const propertyNames[] = {"PlaybackStatus", "LoopStatus", "Rate",        "Shuffle",     "Metadata",
                                     "Position",       "Volume",     "MinimumRate", "MaximumRate", "CanPlay"};
const char *const metadataNames[]
    = {"mpris:trackid",     "mpris:length", "mpris:artUrl",      "xesam:title",      "xesam:artist", "xesam:album",
       "xesam:albumArtist", "xesam:genre",  "xesam:trackNumber", "xesam:discNumber", "xesam:url",    "xesam:asText"};

// Takes at most 64 bytes of input. Bytes that are not valid UTF-8 become replacement characters,
// so the string itself is well formed.
QString text(FuzzedDataProvider &in)
{
    return QString::fromUtf8(QByteArray::fromStdString(in.ConsumeRandomLengthString(64)));
}

// Declared ahead because map() and value() call each other.
QVariant value(FuzzedDataProvider &in, int depth);

// The pick's upper bound is inclusive: with 10 names, 0 to 9 choose a known name and 10 a free
// text. A repeated name replaces the earlier entry, so the result can hold fewer than count
// entries.
QVariantMap map(FuzzedDataProvider &in, int depth, const char *const *names, size_t nameCount)
{
    QVariantMap out;
    const int count = in.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < count && in.remaining_bytes() > 0; ++i) {
        const size_t pick = in.ConsumeIntegralInRange<size_t>(0, nameCount);
        const QString name = pick < nameCount ? QString::fromLatin1(names[pick]) : text(in);
        out.insert(name, value(in, depth + 1));
    }
    return out;
}

// Depth grows by one with each container. From depth 3 on only cases 0 to 12 can be drawn, all
// without nested values, which bounds the recursion: a property's value starts at depth 1, so a
// variant in a variant holds a plain value.
QVariant value(FuzzedDataProvider &in, int depth)
{
    switch (in.ConsumeIntegralInRange(0, depth < 3 ? 16 : 12)) {
    case 0: return QVariant();
    case 1: return in.ConsumeBool();
    case 2: return in.ConsumeIntegral<qint32>();
    case 3: return in.ConsumeIntegral<quint32>();
    case 4: return qlonglong(in.ConsumeIntegral<qint64>());
    case 5: return qulonglong(in.ConsumeIntegral<quint64>());
    case 6: {
        // Any bit pattern: NaN, infinities and denormals too.
        const auto bits = in.ConsumeIntegral<quint64>();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // Unlike case 6, this draws from the range of finite doubles.
    case 7: return in.ConsumeFloatingPoint<double>();
    case 8: return text(in);
    case 9: return QByteArray::fromStdString(in.ConsumeRandomLengthString(64));
    case 10: return QVariant::fromValue(QDBusObjectPath(text(in)));
    // Wrapped explicitly, since a bare qint16 would be promoted to int and lose its D-Bus type;
    // the same goes for the byte below.
    case 11: return QVariant::fromValue(qint16(in.ConsumeIntegral<qint16>()));
    case 12: return QVariant::fromValue(quint8(in.ConsumeIntegral<quint8>()));
    case 13: return QVariant::fromValue(QDBusVariant(value(in, depth + 1)));
    case 14: return map(in, depth, metadataNames, std::size(metadataNames));
    case 15: {
        QStringList list;
        for (int i = in.ConsumeIntegralInRange(0, 4); i > 0; --i)
            list << text(in);
        return list;
    }
    default: {
        QVariantList list;
        for (int i = in.ConsumeIntegralInRange(0, 4); i > 0; --i)
            list << value(in, depth + 1);
        return list;
    }
    }
}

// An absent number passes; only a present NaN or infinity aborts.
void checkFinite(const std::optional<double> &v)
{
    ORVANE_FUZZ_CHECK(!v || std::isfinite(*v));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The cover becomes a picture, which needs the GUI's image types.
    fuzz::setUp<QGuiApplication>(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    MprisPlayerState player;
    player.busName = mprisBusPrefix + text(in);
    if (in.ConsumeBool())
        player.pid = in.ConsumeIntegral<qint32>();
    if (in.ConsumeBool())
        player.desktopEntry = text(in);
    if (in.ConsumeBool())
        player.artwork = QByteArray::fromStdString(in.ConsumeRandomLengthString(512));
    // The remainder keeps its sign and stays under 2^44 ms, about 557 years either side of 1970,
    // which leaves room for the offset added below.
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(in.ConsumeIntegral<qint64>() % (qint64(1) << 44), Qt::UTC);
    // Each round applies its map to the same player, so later properties meet the state left by
    // earlier ones. With the input used up, no round runs and the player keeps its initial state.
    for (int round = in.ConsumeIntegralInRange(1, 3); round > 0 && in.remaining_bytes() > 0; --round) {
        const QVariant sent = map(in, 0, propertyNames, std::size(propertyNames));
        applyPlayerProperties(player, plainDBusValue(sent).toMap(), start);
    }
    checkFinite(player.rate);
    checkFinite(player.position);
    checkFinite(player.length());
    // The signed 32-bit offset reaches about 24 days either way, so the position is also asked for
    // at times before the start.
    checkFinite(player.estimatedPosition(start.addMSecs(in.ConsumeIntegral<qint32>())));
    (void)player.artUrl();
    (void)player.trackId();

    const NowPlayingItem item = NowPlayingItem::fromPlayer(player);
    (void)item.shortenedTitle();
    // JSON has no NaN or infinity, so such numbers are dropped before encoding. A refused encoding
    // is accepted; one that succeeds must decode.
    const EncodedItem encoded = encodeNowPlayingItem(item.withFiniteNumbersOnly());
    if (encoded)
        ORVANE_FUZZ_CHECK(decodeNowPlayingItem(encoded.json));
    return 0;
}
