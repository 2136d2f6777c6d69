#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace orvane {

// The EDID of each connected X output, by output name (the name Qt gives
// the screen, e.g. "HDMI-1"), from RandR's "EDID" output property. Opens its
// own connection, so any thread may call it. Empty without an X server.
namespace RandrEdid {
QHash<QString, QByteArray> read();
} // namespace RandrEdid

// Whether two EDIDs name the same monitor: their first 128 bytes (the base
// block, which DDC/CI reports) are equal.
bool sameMonitor(const QByteArray &edid, const QByteArray &other);

} // namespace orvane
