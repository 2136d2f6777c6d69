#pragma once

#include "Async/Clock.h"
#include "Loggable/Loggable.h"
#include "Platform/PrivateFolder/PrivateFolder.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>

class QLocalServer;
class QLocalSocket;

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
//
// A later launch sends its one-line request at once, so the running app
// holds few connections and briefly: one that has sent no whole request
// requestTimeout after it came is closed, and past maxConnections held at
// once a new one closes the oldest (both logged).
class SingleInstance : public QObject, public Loggable<SingleInstance> {
    Q_OBJECT
public:
    static constexpr Duration requestTimeout = std::chrono::seconds(5);
    static constexpr int maxConnections = 16;

    enum class Claim {
        primary, // this process is the app
        secondary, // another one is; hand it the reopen request
        refused, // no place of our own to meet in; refusal() says why
    };

    // The request timeout runs on `clock`.
    explicit SingleInstance(QString folder = defaultFolder(), Clock &clock = Clock::main(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // Needs no application object, so a second launch leaves before it
    // connects to the display.
    Claim claim();

    // The primary's side, once the application object exists: onReopen runs
    // on the main thread for every request of a later launch. Whatever a
    // run that ended left at the socket path is replaced. False (with
    // refusal() saying why) when nobody could reach this process.
    // onQuit runs likewise for a request to quit (`orvane --quit`), after
    // the answer went out.
    bool listen(std::function<void()> onReopen, std::function<void()> onQuit = {});

    // Why the claim or listen() failed, in words for the user.
    const QString &refusal() const { return m_refusal; }

    // The secondary's side: asks the running app to reopen and waits for its
    // answer; it may still be starting up, so connecting is retried until the
    // timeout. True when it answered.
    bool sendReopen(int timeoutMs) const;
    // The same for a request to quit; true once the running app answered
    // that it quits.
    bool sendQuit(int timeoutMs) const;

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
    // A connection waiting for its request, with its time to send it.
    struct Held {
        QPointer<QLocalSocket> socket;
        ScopedTask deadline;
    };

    Claim refuse(const QString &why);
    bool clearSocketPath();
    void onConnection();
    void hold(QLocalSocket *socket);
    void makeRoom();
    void readRequest(QLocalSocket *socket);
    void drop(QLocalSocket *socket);

    QString m_folder;
    Clock &m_clock;
    QString m_refusal;
    FolderLock m_lock;
    QLocalServer *m_server = nullptr;
    bool sendRequest(QByteArrayView request, int timeoutMs) const;

    std::function<void()> m_onReopen;
    std::function<void()> m_onQuit;
    // Oldest first.
    std::deque<Held> m_held;
};

} // namespace orvane
