#include "Platform/Settings/SettingsDomain.h"

#include "Async/MainThread.h"
#include "Platform/Files/PlainText.h"
#include "Platform/Settings/SettingsFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <map>
#include <memory>

namespace orvane {

SettingsDomain::SettingsDomain(QString name, QString filePath)
    : m_name(std::move(name)), m_filePath(std::move(filePath))
{
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { reload(); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { reload(); });
    const FileRead read = readFile();
    report(read);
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

void SettingsDomain::setValue(const QString &key, const QJsonValue &value)
{
    write(key, value);
}

void SettingsDomain::removeValue(const QString &key)
{
    write(key, std::nullopt);
}

void SettingsDomain::registerDefault(const QString &key, const QJsonValue &value)
{
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        changed = !m_persistent.contains(key) && m_registered.value(key) != value;
        m_registered.insert(key, value);
    }
    if (changed)
        announce({key});
}

void SettingsDomain::relocate(const QString &filePath)
{
    {
        std::lock_guard lock(m_mutex);
        m_filePath = filePath;
    }
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    watch();
    reload();
}

void SettingsDomain::reload()
{
    const FileRead read = readFile();
    {
        std::lock_guard lock(m_mutex);
        report(read);
    }
    if (!keepsValuesReadBefore(read.state))
        applyPersistent(read.values);
    watch();
}

SettingsDomain::FileRead SettingsDomain::readFile() const
{
    using Status = SettingsFileContent::Status;
    const SettingsFileContent file = readSettingsFile(m_filePath, maxFileSize);
    switch (file.status) {
    case Status::absent: return {};
    case Status::notRegular:
        return {FileState::leftAlone,
                {},
                QStringLiteral("Settings file %1 is not a regular file: not read, left as it is, and changes stay "
                               "in memory for this run")
                    .arg(m_filePath)};
    case Status::unopenable:
        return {FileState::leftAlone,
                {},
                QStringLiteral("Settings file %1 cannot be opened (%2): not read, left as it is, and changes stay "
                               "in memory for this run")
                    .arg(m_filePath, file.reason)};
    case Status::tooLarge:
        return {FileState::setAside,
                {},
                QStringLiteral("Settings file %1 is larger than %2 bytes: not read, and kept aside at the next change")
                    .arg(m_filePath)
                    .arg(maxFileSize)};
    case Status::read: break;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {FileState::unparsable,
                {},
                QStringLiteral("Settings file %1 is not a JSON object: the values read before it hold, and it is "
                               "kept aside at the next change")
                    .arg(m_filePath)};
    return {FileState::usable, doc.object(), {}};
}

void SettingsDomain::report(const FileRead &read)
{
    // Every write re-reads the file; say each problem once, not per write.
    if (read.problem == m_reportedProblem)
        return;
    m_reportedProblem = read.problem;
    if (!read.problem.isEmpty())
        logger().error(read.problem);
}

bool SettingsDomain::setFileAside()
{
    const QString aside = m_filePath + ".unreadable-" + QDateTime::currentDateTimeUtc().toString("yyyyMMdd-hhmmss");
    QFile::remove(aside);
    QFile file(m_filePath);
    if (!file.rename(aside)) {
        logger().error(QStringLiteral("Cannot keep settings file %1 aside, so it is not written: %2")
                           .arg(m_filePath, file.errorString()));
        return false;
    }
    logger().error(QStringLiteral("Settings file %1 kept aside as %2").arg(m_filePath, aside));
    return true;
}

bool SettingsDomain::save(const QJsonObject &values)
{
    // Nothing stored and nothing to store: no file needed.
    if (values.isEmpty() && !QFileInfo::exists(m_filePath))
        return true;
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile out(m_filePath);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(QJsonDocument(values).toJson(QJsonDocument::Indented));
        if (out.commit())
            return true;
    }
    logger().error(QStringLiteral("Cannot write settings file %1: %2").arg(m_filePath, out.errorString()));
    return false;
}

void SettingsDomain::write(const QString &key, const std::optional<QJsonValue> &value)
{
    QStringList changed;
    {
        std::lock_guard lock(m_mutex);
        // Start from what is on disk now, so a value another process wrote
        // meanwhile is kept; while the file is left alone or cut short, from the
        // values read before.
        const FileRead onDisk = readFile();
        report(onDisk);
        QJsonObject values = keepsValuesReadBefore(onDisk.state) ? m_persistent : onDisk.values;
        if (value)
            values.insert(key, *value);
        else
            values.remove(key);
        const bool keepAside = onDisk.state == FileState::unparsable || onDisk.state == FileState::setAside;
        if (keepAside && !setFileAside())
            return;
        if (onDisk.state != FileState::leftAlone && !save(values))
            return;
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            if (m_persistent.value(it.key()) != it.value() || !m_persistent.contains(it.key()))
                changed << it.key();
        for (auto it = m_persistent.constBegin(); it != m_persistent.constEnd(); ++it)
            if (!values.contains(it.key()))
                changed << it.key();
        m_persistent = values;
    }
    watch();
    announce(changed);
}

void SettingsDomain::applyPersistent(const QJsonObject &fresh)
{
    QStringList changed;
    {
        std::lock_guard lock(m_mutex);
        auto effective = [this](const QJsonObject &layer, const QString &k) {
            return layer.contains(k) ? layer.value(k) : m_registered.value(k);
        };
        QStringList keys = fresh.keys();
        for (const auto &k : m_persistent.keys())
            if (!fresh.contains(k))
                keys << k;
        for (const auto &k : keys)
            if (effective(fresh, k) != effective(m_persistent, k) || fresh.contains(k) != m_persistent.contains(k))
                changed << k;
        m_persistent = fresh;
    }
    announce(changed);
}

void SettingsDomain::watch()
{
    if (!isMainThread())
        return;
    const QString dir = QFileInfo(m_filePath).absolutePath();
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
    std::map<QString, std::unique_ptr<SettingsDomain>> domains;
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
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + "/.config";
    return base + "/Orvane";
}
QString fileFor(const QString &dir, const QString &name)
{
    return dir + "/" + name + ".json";
}
} // namespace

QString directory()
{
    auto &r = registry();
    std::lock_guard lock(r.mutex);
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
    return !name.isEmpty() && name.size() <= 200 && name.front() != u'.' && isPlainText(name, "._-")
        && !name.contains("..");
}

SettingsDomain &domain(const QString &name)
{
    auto &r = registry();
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

SettingsDomain &global()
{
    return domain(globalDomainName);
}

} // namespace SettingsStore

} // namespace orvane
