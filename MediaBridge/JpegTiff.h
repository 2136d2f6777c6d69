#pragma once

#include <QByteArray>

#include <optional>

namespace orvane {

// A baseline JPEG stream as a TIFF of one strip in TIFF's own JPEG
// compression: the stream goes in unchanged, so the TIFF holds the same
// picture at the JPEG's size, and building it touches no pixel. Streams a
// TIFF reader could take otherwise (progressive, 12-bit, colour spaces other
// than grey and YCbCr with full-size chroma planes, Adobe's RGB or CMYK)
// give none.
std::optional<QByteArray> tiffWrappingJpeg(const QByteArray &jpeg);

} // namespace orvane
