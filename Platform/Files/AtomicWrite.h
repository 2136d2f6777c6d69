#pragma once

#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

namespace orvane {

// Replaces the file at path with bytes, or leaves it exactly as it was.
//
// The bytes go to a new file in the same folder; every write is checked, the
// new file is flushed to the disk and only then renamed over the old one,
// and the folder is flushed so the rename itself lasts. Nothing is trusted
// to report its own failure: QSaveFile, for one, reports success when the
// disk is full and leaves an empty file behind. On any error the new file
// is removed and the old one is untouched.
//
// A link at path is followed: the file it points to is replaced and the link
// stays. A file that exists keeps its permissions; a new one gets mode
// (less the umask).
struct AtomicWriteResult {
    bool ok = true;
    QString error; // what failed and why, when not ok

    explicit operator bool() const { return ok; }
};

AtomicWriteResult writeFileAtomically(const QString &path, QByteArrayView bytes, mode_t mode = 0666);

} // namespace orvane
