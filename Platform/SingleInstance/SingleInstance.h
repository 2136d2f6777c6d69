#pragma once

#include "Loggable/Loggable.h"
#include "Platform/PrivateFolder/PrivateFolder.h"

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

namespace orvane {

// One running app per user. The first launch takes a lock in a private
// folder (0700, the user's own) and listens on a Unix socket there; a later
// launch finds the lock taken, asks the running app to reopen, and leaves.
// Both ends check that the peer runs as the same user. A crashed run leaves
// its socket behind but not its lock, so the next launch simply replaces it.
//
// It fails closed: a folder or lock that is not ours alone refuses the claim
// (with the reason for the user), since an app running without the check
// would become a second app that can't take the keys.
class SingleInstance : public QObject, public Loggable<SingleInstance> {
    Q_OBJECT
public:
    enum class Claim {
        primary, // this process is the app
        secondary, // another one is; hand it the reopen request
        refused, // no place of our own to meet in; refusal() says why
    };

    explicit SingleInstance(QString folder = defaultFolder(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // Needs no application object, so a second launch leaves before it
    // connects to the display.
    Claim claim();

    // The primary's side, once the application object exists: onReopen runs
    // on the main thread for every request of a later launch. Whatever a
    // run that ended left at the socket path is replaced. False (with
    // refusal() saying why) when nobody could reach this process.
    bool listen(std::function<void()> onReopen);

    // Why the claim or listen() failed, in words for the user.
    const QString &refusal() const { return m_refusal; }

    // The secondary's side: asks the running app to reopen and waits for its
    // answer; it may still be starting up, so connecting is retried until the
    // timeout. True when it answered.
    bool sendReopen(int timeoutMs) const;

    QString socketPath() const { return m_folder + QStringLiteral("/instance.sock"); }
    QString lockPath() const { return m_folder + QStringLiteral("/instance.lock"); }

    // The runtime folder (runtimeFolder()): $XDG_RUNTIME_DIR/Orvane, or a
    // private folder in the cache home.
    static QString defaultFolder();
    static bool ensurePrivateFolder(const QString &path, QString *why = nullptr)
    {
        return orvane::ensurePrivateFolder(path, why);
    }
    static bool peerIsSameUser(int socketFd) { return orvane::peerIsSameUser(socketFd); }

private:
    Claim refuse(const QString &why);
    bool clearSocketPath();
    void onConnection();

    QString m_folder;
    QString m_refusal;
    FolderLock m_lock;
    QLocalServer *m_server = nullptr;
    std::function<void()> m_onReopen;
};

} // namespace orvane
