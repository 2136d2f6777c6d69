/*
 * Holds named sets of settings in memory, each backed by a JSON file that other processes may
 * change too. A change goes into m_unwritten, settle() rebuilds the persistent layer from
 * m_fromFile with those changes on top, and a later write merges them into the file as it then is
 * on disk. Edits from outside come back through the file watcher and reload(). m_mutex guards the
 * values and m_writeMutex a whole write; code that needs both takes m_writeMutex first.
 */
#include "Platform/Settings/SettingsDomain.h"

#include "Async/MainThread.h"
#include "Platform/Files/AtomicWrite.h"
#include "Platform/Files/PlainText.h"
#include "Platform/Settings/SettingsFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThreadPool>

#include <map>
#include <memory>
#include <vector>

namespace orvane {

namespace {

QByteArray encoded(const QJsonObject &values)
{
    return QJsonDocument(values).toJson(QJsonDocument::Indented);
}

// Writes in the background, and how often at most; zero: at once.
struct WritePolicy {
    // Guards the two fields below, which are set through SettingsStore and read by scheduleWrite()
    // on whatever thread made the change.
    std::mutex mutex;
    Duration interval{};
    bool background = false;
};
WritePolicy &writePolicy()
{
    static WritePolicy policy;
    return policy;
}

// One thread writes every domain, so the app's threads never wait on a disk.
// Left alive at exit: flushAll() has written what mattered by then.
QThreadPool &writerThread()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

} // namespace

SettingsDomain::SettingsDomain(QString name, QString filePath)
    : m_name(std::move(name)), m_filePath(std::move(filePath))
{
    // Both watches are needed. The file watch sees edits in place but is lost when the file is
    // removed or replaced; the directory watch sees a file appear or be replaced.
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { reload(); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { reload(); });
    const FileRead read = readFile(m_filePath);
    report(read);
    // Nothing is unwritten yet, so the persistent layer equals the file and settle() isn't needed.
    m_fromFile = read.values;
    m_persistent = read.values;
    watch();
}

QStringList SettingsDomain::persistentKeys() const
{
    std::lock_guard lock(m_mutex);
    return m_persistent.keys();
}

std::optional<QJsonValue> SettingsDomain::persistentValue(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_persistent.constFind(key);
    if (it == m_persistent.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QJsonValue> SettingsDomain::value(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    if (auto it = m_persistent.constFind(key); it != m_persistent.constEnd())
        return *it;
    if (auto it = m_registered.constFind(key); it != m_registered.constEnd())
        return *it;
    return std::nullopt;
}

bool SettingsDomain::setValue(const QString &key, const QJsonValue &value)
{
    return change(key, value);
}

void SettingsDomain::removeValue(const QString &key)
{
    change(key, std::nullopt);
}

void SettingsDomain::registerDefault(const QString &key, const QJsonValue &value)
{
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        // A default is news only when no stored value hides it and it differs from the one
        // registered before. For a key not registered yet, value() gives undefined, so its first
        // default counts as a change.
        changed = !m_persistent.contains(key) && m_registered.value(key) != value;
        m_registered.insert(key, value);
    }
    // Announced after the lock is released, because slots may call value(), which takes m_mutex.
    if (changed)
        announce({key});
}

void SettingsDomain::relocate(const QString &filePath)
{
    {
        // Waits for a write under way to end. Otherwise it could finish after the move and put the
        // old file's values into m_fromFile.
        std::lock_guard writing(m_writeMutex);
        std::lock_guard lock(m_mutex);
        // Changes meant for the old file are not carried into another one.
        m_filePath = filePath;
        m_unwritten.clear();
        m_writeTask.cancel();
        m_reportedWriteProblem.clear();
        // Lets the first write to the new file start without waiting out the interval.
        m_wroteBefore = false;
    }
    // Qt prints a warning when removePaths() is given an empty list.
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    watch();
    // Compares the old file's values, still in the persistent layer, with the new file's, so the
    // keys that differ are announced.
    reload();
}

void SettingsDomain::reload()
{
    QStringList changed;
    {
        // The file is read under the lock. If it were read before, a background write could store
        // newer values in m_fromFile and this older read would then overwrite them.
        std::lock_guard lock(m_mutex);
        const FileRead read = readFile(m_filePath);
        report(read);
        // An unparsable file, such as one caught half saved, would otherwise throw its settings
        // back to their defaults.
        if (!keepsValuesReadBefore(read.state))
            m_fromFile = read.values;
        changed = settle();
    }
    announce(changed);
    // A file replaced by rename has lost its watch, so it is added again here.
    watch();
}

bool SettingsDomain::hasUnwrittenChanges() const
{
    std::lock_guard lock(m_mutex);
    return !m_unwritten.empty();
}

SettingsDomain::FileRead SettingsDomain::readFile(const QString &path)
{
    using Status = SettingsFileContent::Status;
    const SettingsFileContent file = readSettingsFile(path, maxFileSize);
    // The state also decides what writeFile() may do later: leftAlone stops the write, setAside
    // and unparsable have the file renamed away first, and a usable file is merged with the
    // changes.
    switch (file.status) {
    case Status::absent: return {};
    case Status::notRegular:
        return {FileState::leftAlone,
                {},
                QStringLiteral("Settings file %1 is not a regular file: not read, left as it is, and changes stay "
                               "in memory for this run")
                    .arg(path)};
    case Status::unopenable:
        return {FileState::leftAlone,
                {},
                QStringLiteral("Settings file %1 cannot be opened (%2): not read, left as it is, and changes stay "
                               "in memory for this run")
                    .arg(path, file.reason)};
    case Status::tooLarge:
        return {FileState::setAside,
                {},
                QStringLiteral("Settings file %1 is larger than %2 bytes: not read, and kept aside at the next change")
                    .arg(path)
                    .arg(maxFileSize)};
    case Status::read: break;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.text, &error);
    // An empty file and one whose top level is an array end up here as well.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {FileState::unparsable,
                {},
                QStringLiteral("Settings file %1 is not a JSON object: the values read before it hold, and it is "
                               "kept aside at the next change")
                    .arg(path)};
    return {FileState::usable, doc.object(), {}};
}

void SettingsDomain::report(const FileRead &read)
{
    // Every write re-reads the file; say each problem once, not per write.
    if (read.problem == m_reportedProblem)
        return;
    // An empty problem is remembered too, so one that goes away and comes back is logged again.
    m_reportedProblem = read.problem;
    if (!read.problem.isEmpty())
        logger().error(read.problem);
}

void SettingsDomain::reportWrite(const QString &problem)
{
    if (problem == m_reportedWriteProblem)
        return;
    m_reportedWriteProblem = problem;
    if (!problem.isEmpty())
        logger().error(problem);
}

QString SettingsDomain::setFileAside(const QString &path)
{
    const QString aside = path + ".unreadable-" + QDateTime::currentDateTimeUtc().toString("yyyyMMdd-hhmmss");
    // QFile::rename() doesn't replace an existing file, so one kept aside within the same second
    // is removed first.
    QFile::remove(aside);
    QFile file(path);
    // The caller gives up the write when it gets a reason back, so the unreadable file is not
    // overwritten.
    if (!file.rename(aside))
        return QStringLiteral("Cannot keep settings file %1 aside, so it is not written: %2").arg(path, file.errorString());
    logger().error(QStringLiteral("Settings file %1 kept aside as %2").arg(path, aside));
    return {};
}

bool SettingsDomain::change(const QString &key, const std::optional<QJsonValue> &value)
{
    QStringList changed;
    {
        std::lock_guard lock(m_mutex);
        if (value) {
            // Never make a file that this or any reader would refuse as too large.
            QJsonObject candidate = m_persistent;
            // The size of the whole file counts, so the value is tried in a copy that already
            // includes the other unwritten changes. A removal only shrinks the file and skips this
            // check.
            candidate.insert(key, *value);
            if (encoded(candidate).size() > maxFileSize) {
                logger().error(QStringLiteral("Not storing %1 in %2: the settings file would be larger than %3 "
                                              "bytes, which no reader would read; the value before stays")
                                   .arg(key.left(100), m_filePath)
                                   .arg(maxFileSize));
                return false;
            }
        }
        // Each change gets its own number, which writeUnwritten() compares after a write. If a key
        // is set as change 7 and again as change 8 while 7 is being written, the numbers differ
        // and change 8 stays for the next write.
        m_unwritten[key] = {value, ++m_lastChange};
        changed = settle();
    }
    announce(changed);
    scheduleWrite();
    return true;
}

void SettingsDomain::scheduleWrite()
{
    WritePolicy &policy = writePolicy();
    Duration interval{};
    {
        std::lock_guard lock(policy.mutex);
        if (!policy.background) {
            // Without background writing, the attempt to write is over before setValue() or
            // removeValue() returns.
            writeUnwritten();
            return;
        }
        interval = policy.interval;
    }
    // The delayed write is scheduled from the main thread. A call from another thread is passed on
    // and looks at the policy again when it gets there.
    if (!isMainThread()) {
        runOnMain(this, [this] { scheduleWrite(); });
        return;
    }
    // The pending write copies m_unwritten only when it runs, so it takes this change along.
    if (m_writeTask.isPending())
        return;
    // At most one write per interval: a flood of changes becomes one write
    // of the latest values.
    Clock &clock = Clock::main();
    // With an interval of 500 ms and a write started 200 ms ago, the wait is 300 ms; after 600 ms,
    // or before any write, it is zero.
    const Duration since = clock.now() - m_lastWriteStarted;
    const Duration wait = m_wroteBefore && since < interval ? interval - since : Duration::zero();
    m_writeTask = clock.schedule(wait, this, [this] {
        m_lastWriteStarted = Clock::main().now();
        m_wroteBefore = true;
        writerThread().start([this] { writeUnwritten(); });
    });
}

void SettingsDomain::flush()
{
    m_writeTask.cancel();
    // Waits for a write already under way, then writes whatever is left on the calling thread.
    writeUnwritten();
}

void SettingsDomain::writeUnwritten()
{
    // Held for the whole write, so two writes of a domain can't overlap. m_mutex is held only to
    // copy values in and out, which lets other threads read and change settings during the disk
    // work.
    std::lock_guard writing(m_writeMutex);
    UnwrittenChanges changes;
    QString path;
    QJsonObject readBefore;
    {
        std::lock_guard lock(m_mutex);
        if (m_unwritten.empty())
            return;
        changes = m_unwritten;
        path = m_filePath;
        readBefore = m_fromFile;
    }
    const WriteOutcome outcome = writeFile(path, changes, readBefore);
    QStringList changed;
    {
        std::lock_guard lock(m_mutex);
        // The changes stay in m_unwritten, so the next write tries them again, and values read in
        // this run still include them.
        if (!outcome.written) {
            // A file left alone was said when it was read.
            if (outcome.problem != m_reportedProblem)
                reportWrite(outcome.problem);
            return;
        }
        reportWrite({});
        // These values may include keys that another process wrote since the last read, so
        // settle() can report keys this process never touched.
        m_fromFile = outcome.values;
        // What changed again while the file was written waits for the next write.
        for (const auto &[key, written] : changes)
            if (auto it = m_unwritten.find(key); it != m_unwritten.end() && it->second.change == written.change)
                m_unwritten.erase(it);
        changed = settle();
    }
    announce(changed);
    // Replacing the file ends its watch, and watch() does nothing off the main thread, so a
    // background write has to send the call there.
    if (isMainThread())
        watch();
    else
        runOnMain(this, [this] { watch(); });
}

SettingsDomain::WriteOutcome SettingsDomain::writeFile(const QString &path, const UnwrittenChanges &changes,
                                                       const QJsonObject &readBefore)
{
    auto failed = [&path](const QString &why) {
        return WriteOutcome{false,
                            {},
                            QStringLiteral("Cannot write settings file %1 (%2): it stays as it was, and changes stay "
                                           "in memory for this run")
                                .arg(path, why)};
    };
    QDir().mkpath(QFileInfo(path).absolutePath());
    const SettingsFileLock lock(path);
    if (lock.state() == SettingsFileLock::State::busy)
        return failed(QStringLiteral("another process holds %1").arg(SettingsFileLock::pathFor(path)));
    // The lock keeps out every writer that takes it; one that doesn't (an
    // editor, a script) is caught by the file changing between our read and
    // our replace, and read again.
    for (int attempt = 0;; ++attempt) {
        // Taken before the read, so that a change during the read shows up in the comparison
        // below. Taken afterwards, it would hide that change.
        const SettingsFileIdentity identity = SettingsFileIdentity::of(path);
        const FileRead onDisk = readFile(path);
        if (onDisk.state == FileState::leftAlone)
            return {false, {}, onDisk.problem};
        // Starting from the file as it is now keeps what other processes stored; only the keys in
        // changes are overridden. When the file can't be used, the values read before take its
        // place.
        QJsonObject values = keepsValuesReadBefore(onDisk.state) ? readBefore : onDisk.values;
        for (const auto &[key, change] : changes) {
            if (change.value)
                values.insert(key, *change.value);
            else
                values.remove(key);
        }
        // Nothing stored and nothing to store: no file needed.
        if (values.isEmpty() && onDisk.state == FileState::absent)
            return {true, values, {}};
        const QByteArray bytes = encoded(values);
        // change() measured the values in memory, but the file may have grown through another
        // process since then.
        if (bytes.size() > maxFileSize)
            return failed(QStringLiteral("it would be larger than %1 bytes").arg(maxFileSize));
        // Starts over at most three times. The fourth attempt goes on even if the file changed
        // again, so a file that keeps changing can't hold the loop forever.
        if (SettingsFileIdentity::of(path) != identity && attempt < 3)
            continue;
        // Comes after the size and identity checks, so a write refused by them leaves the
        // unreadable file where it is.
        if (onDisk.state == FileState::unparsable || onDisk.state == FileState::setAside) {
            if (const QString why = setFileAside(path); !why.isEmpty())
                return {false, {}, why};
        }
        if (const AtomicWriteResult result = writeFileAtomically(path, bytes); !result)
            return failed(result.error);
        return {true, values, {}};
    }
}

// Makes the persistent layer the file's values with the unwritten changes on
// top, and says which keys now read differently.
QStringList SettingsDomain::settle()
{
    // Callers hold m_mutex and announce the returned keys once they have released it.
    QJsonObject fresh = m_fromFile;
    for (const auto &[key, change] : m_unwritten) {
        if (change.value)
            fresh.insert(key, *change.value);
        else
            fresh.remove(key);
    }
    auto effective = [this](const QJsonObject &layer, const QString &k) {
        return layer.contains(k) ? layer.value(k) : m_registered.value(k);
    };
    // Keys only in the old layer are added as well, or removed settings would never be announced.
    QStringList keys = fresh.keys();
    for (const auto &k : m_persistent.keys())
        if (!fresh.contains(k))
            keys << k;
    QStringList changed;
    // The second test catches a stored value equal to the default. With a default of true,
    // removing a stored true leaves value() the same, but persistentValue() now gives none, so the
    // key is still announced.
    for (const auto &k : keys)
        if (effective(fresh, k) != effective(m_persistent, k) || fresh.contains(k) != m_persistent.contains(k))
            changed << k;
    m_persistent = fresh;
    return changed;
}

void SettingsDomain::watch()
{
    if (!isMainThread())
        return;
    const QString dir = QFileInfo(m_filePath).absolutePath();
    // A folder that doesn't exist can't be watched, so it is made even when no setting has been
    // stored yet.
    QDir().mkpath(dir);
    if (!m_watcher.directories().contains(dir))
        m_watcher.addPath(dir);
    if (QFile::exists(m_filePath) && !m_watcher.files().contains(m_filePath))
        m_watcher.addPath(m_filePath);
}

void SettingsDomain::announce(const QStringList &keys)
{
    if (keys.isEmpty())
        return;
    // The keys are copied because the lambda may run later on the main thread. Only key names are
    // sent, so a receiver reads the value current at that time.
    auto emitAll = [this, keys] {
        for (const auto &k : keys) {
            emit valueChanged(k);
            m_changes.send(k);
        }
    };
    if (isMainThread())
        emitAll();
    else
        runOnMain(this, emitAll);
}

namespace SettingsStore {
namespace {
struct Registry {
    QString directory;
    // domain() hands out references into this map. They stay valid because entries are never
    // removed and each domain sits behind its own pointer.
    std::map<QString, std::unique_ptr<SettingsDomain>> domains;
    // Recursive because domain() calls directory() while it holds the lock, and slots run by
    // relocate() may ask for a domain too.
    std::recursive_mutex mutex;
};
Registry &registry()
{
    static Registry r;
    return r;
}
QString defaultDirectory()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative path counts as unset, as the XDG base directory rules ask, and ~/.config is used.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + "/.config";
    return base + "/Orvane";
}
QString fileFor(const QString &dir, const QString &name)
{
    return dir + "/" + name + ".json";
}
} // namespace

void writeInBackground(Duration interval)
{
    WritePolicy &policy = writePolicy();
    std::lock_guard lock(policy.mutex);
    policy.background = true;
    policy.interval = interval;
}

void writeOnCallingThread()
{
    // Changes still waiting for a background write are written before the mode switches.
    flushAll();
    WritePolicy &policy = writePolicy();
    std::lock_guard lock(policy.mutex);
    policy.background = false;
}

void flushAll()
{
    // The pointers are collected under the lock and flushed after it, so slow disk work doesn't
    // block threads that ask for a domain.
    std::vector<SettingsDomain *> domains;
    {
        auto &r = registry();
        std::lock_guard lock(r.mutex);
        for (auto &[name, domain] : r.domains)
            domains.push_back(domain.get());
    }
    for (SettingsDomain *domain : domains)
        domain->flush();
}

QString directory()
{
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    // Settled on first use: a later change of the environment has no effect, while setDirectory()
    // still replaces it.
    if (r.directory.isEmpty())
        r.directory = defaultDirectory();
    return r.directory;
}

void setDirectory(const QString &dir)
{
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    r.directory = dir;
    for (auto &[name, domain] : r.domains)
        domain->relocate(fileFor(dir, name));
}

bool isValidDomainName(const QString &name)
{
    // The name becomes a file name, so ".hidden" and "a..b" are both refused.
    return !name.isEmpty() && name.size() <= 200 && name.front() != u'.' && isPlainText(name, "._-")
        && !name.contains("..");
}

SettingsDomain &domain(const QString &name)
{
    auto &r = registry();
    // Held until the new domain is in the map, so two threads asking for the same name get the
    // same object.
    std::lock_guard lock(r.mutex);
    if (auto it = r.domains.find(name); it != r.domains.end())
        return *it->second;
    // Domain names come from code, never from outside input; refuse anything
    // that would lead out of the settings folder all the same.
    Q_ASSERT_X(isValidDomainName(name), "SettingsStore::domain", "invalid domain name");
    const QString safe = isValidDomainName(name) ? name : QString("invalid-domain");
    auto [it, inserted] = r.domains.emplace(name, std::make_unique<SettingsDomain>(name, fileFor(directory(), safe)));
    return *it->second;
}

SettingsDomain &standard()
{
    return domain(appDomainName);
}

} // namespace SettingsStore

} // namespace orvane
