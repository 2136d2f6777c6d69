/*
 * Sends log entries to Qt's message output under a Qt logging category made from their subsystem
 * and category. output looks the category up with of, maps the level to a Qt message type and
 * stops if the category has that type switched off. The registry keeps its categories for good, so
 * references from of stay valid.
 */
#include "Loggable/LogCategory.h"

#include <QDebug>
#include <QHash>

#include <memory>
#include <mutex>

namespace orvane {

namespace {
// QLoggingCategory keeps a pointer to its name, so the name lives beside it.
struct KeptCategory {
    explicit KeptCategory(QByteArray n) : name(std::move(n)), category(name.constData()) {}
    // Must stay declared before category: members are initialised in this order, and category
    // takes its pointer from name.
    const QByteArray name;
    const QLoggingCategory category;
};

struct Registry {
    std::mutex mutex;
    // Held by pointer because QHash may move its values as it grows, while the references handed
    // out must stay put.
    QHash<QString, std::shared_ptr<KeptCategory>> categories;
};

// Never destroyed: the log sink writes its last lines while the process
// ends, after other statics are gone.
Registry &registry()
{
    static auto *r = new Registry;
    return *r;
}
} // namespace

const QLoggingCategory &LogCategory::of(const QString &subsystem, const QString &category)
{
    const QString name = subsystem + QLatin1Char('.') + category;
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    auto &slot = r.categories[name];
    if (!slot)
        slot = std::make_shared<KeptCategory>(name.toUtf8());
    return slot->category;
}

QtMsgType LogCategory::messageType(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return QtDebugMsg;
    case LogLevel::Info:
    case LogLevel::Notice: return QtInfoMsg;
    case LogLevel::Error: return QtWarningMsg;
    case LogLevel::Fault: return QtCriticalMsg;
    }
    return QtInfoMsg;
}

void LogCategory::output(const LogEntry &entry)
{
    const QLoggingCategory &category = of(entry.subsystem, entry.category);
    const QtMsgType type = messageType(entry.level);
    if (!category.isEnabled(type))
        return;
    // QMessageLogger does not consult the category rules itself, hence the isEnabled test above.
    QMessageLogger logger(nullptr, 0, nullptr, category.categoryName());
    switch (type) {
    case QtDebugMsg: logger.debug().noquote() << entry.message; break;
    case QtInfoMsg: logger.info().noquote() << entry.message; break;
    case QtWarningMsg: logger.warning().noquote() << entry.message; break;
    default: logger.critical().noquote() << entry.message; break;
    }
}

} // namespace orvane
