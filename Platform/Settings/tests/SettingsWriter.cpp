// Test helper: writes one key of one domain as another process would.
// usage: orvane-settings-writer <settings-dir> <domain> <key> <json-value>
#include "Platform/Settings/SettingsDomain.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <settings-dir> <domain> <key> <json-value>\n", argv[0]);
        return 2;
    }
    orvane::SettingsStore::setDirectory(QString::fromLocal8Bit(argv[1]));
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + argv[4] + "]");
    if (!doc.isArray()) {
        std::fprintf(stderr, "not JSON: %s\n", argv[4]);
        return 2;
    }
    orvane::SettingsStore::domain(QString::fromLocal8Bit(argv[2])).setValue(QString::fromLocal8Bit(argv[3]), doc.array().at(0));
    return 0;
}
