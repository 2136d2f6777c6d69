#pragma once

#include "Platform/RecordStore/RecordStore.h"

#include <QJsonObject>
#include <QString>

namespace orvane {

// Once per launch the app keeps one "DeviceInfo" record about this
// installation in a local record store (it never leaves the machine): the
// system version, the app version and build, the HUD theme and the event
// source of volume and brightness. The record is named by a one-way hash of
// a random per-installation id kept beside the records, never of a hardware
// serial. A record left under the raw id is deleted on the way.
namespace UsageRecord {

inline constexpr const char *recordType = "DeviceInfo";

// SHA-256 of the id's UTF-8, its first 20 bytes in Base64 (28 characters,
// ending in "="), with "/" and "+" turned into ".".
QString recordName(const QString &id);

// The installation's id from "<folder>/installation-id", made (random, the
// file 0600 in a private folder) when there is none; empty when it can
// neither be read nor made.
QString installationID(const QString &folder);

// The seven fields; "AppVersion" and "BuildNumber" are absent when the
// build names none.
QJsonObject deviceInfoFields();

// Deletes the legacy record, fetches the current one (or makes it when
// there is none), sets the fields and saves it. An empty id does nothing;
// fetch and save failures are printed on standard output, nothing retried.
void update(RecordStore &store, const QString &id);

} // namespace UsageRecord

} // namespace orvane
