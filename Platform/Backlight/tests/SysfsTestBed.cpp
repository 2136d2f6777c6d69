// GLib names a struct member "signals", which Qt defines as a keyword: GLib first.
#include <umockdev.h>

#include "Platform/Backlight/tests/SysfsTestBed.h"

#include <QByteArrayList>
#include <QFile>
#include <QtGlobal>

#include <vector>

namespace orvane::test {

// The bed is made only when umockdev is preloaded. The methods that work on it pass m_bed on
// unchecked, so ask unavailableReason() before using them, as the fixtures do.
SysfsTestBed::SysfsTestBed()
{
    if (unavailableReason().isEmpty())
        m_bed = umockdev_testbed_new();
}

SysfsTestBed::~SysfsTestBed()
{
    if (m_bed)
        g_object_unref(m_bed);
}

// A library can be preloaded only when the process starts, so all that can be done here is to look
// for it in the environment. An empty string means that the bed can be used.
QString SysfsTestBed::unavailableReason()
{
    if (!qEnvironmentVariable("LD_PRELOAD").contains(QLatin1String("libumockdev-preload")))
        return QStringLiteral("umockdev's library is not preloaded (run the test through umockdev-wrapper)");
    return {};
}

QString SysfsTestBed::addDevice(const QString &subsystem, const QString &name, const Attributes &attributes)
{
    // Names and values alternate in one flat list: "brightness", "500", "max_brightness", "1000".
    QByteArrayList texts;
    for (const auto &[key, value] : attributes)
        texts << key.toUtf8() << value.toUtf8();
    // umockdev takes the lists as non-const but only reads them.
    std::vector<gchar *> pointers;
    // Taken by reference because the pointers lead into these byte arrays; pointers into loop
    // copies would dangle. texts has to live until the call below returns.
    for (QByteArray &t : texts)
        pointers.push_back(t.data());
    // A null pointer marks the end of the list, as there is no count to pass.
    pointers.push_back(nullptr);
    gchar *noProperties[] = {nullptr};
    gchar *path = umockdev_testbed_add_devicev(m_bed, subsystem.toUtf8().constData(), name.toUtf8().constData(),
                                               nullptr, pointers.data(), noProperties);
    // The returned path is ours to free, so it is copied first. The other methods take it as
    // sysPath.
    const QString out = QString::fromUtf8(path);
    g_free(path);
    return out;
}

void SysfsTestBed::setAttribute(const QString &sysPath, const QString &name, const QString &value)
{
    umockdev_testbed_set_attribute(m_bed, sysPath.toUtf8().constData(), name.toUtf8().constData(),
                                   value.toUtf8().constData());
}

QString SysfsTestBed::attribute(const QString &sysPath, const QString &name) const
{
    // The root folder's name is ours to free.
    gchar *root = umockdev_testbed_get_root_dir(m_bed);
    // sysPath starts with a slash, so it can follow the root directly. This reads the bed's real
    // file rather than going through the redirected /sys.
    QFile file(QString::fromUtf8(root) + sysPath + '/' + name);
    g_free(root);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

// "change" is the one action that UdevMonitor passes on.
void SysfsTestBed::changeEvent(const QString &sysPath)
{
    umockdev_testbed_uevent(m_bed, sysPath.toUtf8().constData(), "change");
}

} // namespace orvane::test
