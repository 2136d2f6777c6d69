/*
 * Finds brightness devices under /sys/class and reads or writes their attribute files. A device is
 * just a subsystem and a name: path() joins them and the accessors open the file anew, so no value
 * is kept between calls. panel() and keyboard() take candidates from list() and return the first
 * one whose maximum is above 0. A number that can't be read comes back as an empty optional, an
 * unreadable type as an empty string.
 */
#include "Platform/Backlight/BacklightDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace orvane {

namespace {

const QString classRoot = QStringLiteral("/sys/class/");

QByteArray readAttribute(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Trimming drops the newline that sysfs puts after a value; with it, type() would match none
    // of the names in typeRank().
    return f.read(64).trimmed();
}

std::optional<int> readCount(const QString &file)
{
    bool ok = false;
    const int value = readAttribute(file).toInt(&ok);
    // A file that can't be opened gives empty text, for which toInt() clears ok, so a missing file
    // ends here just like text that is no number.
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

int typeRank(const QString &type)
{
    if (type == QLatin1String("firmware"))
        return 0;
    if (type == QLatin1String("platform"))
        return 1;
    if (type == QLatin1String("raw"))
        return 2;
    // An unknown or unreadable type ranks last but stays a candidate.
    return 3;
}

} // namespace

QString BacklightDevice::path() const
{
    return classRoot + subsystem + '/' + name;
}

std::optional<int> BacklightDevice::brightness() const
{
    return readCount(path() + QStringLiteral("/brightness"));
}

std::optional<int> BacklightDevice::maxBrightness() const
{
    return readCount(path() + QStringLiteral("/max_brightness"));
}

std::optional<double> BacklightDevice::level() const
{
    const auto raw = brightness();
    const auto max = maxBrightness();
    // The check on max keeps the division below from dividing by 0. With 500 of 1000 the level is
    // 0.5; a raw value above max is clamped to 1.
    if (!raw || !max || *max <= 0)
        return std::nullopt;
    return std::clamp(double(*raw) / *max, 0.0, 1.0);
}

QString BacklightDevice::type() const
{
    return QString::fromLatin1(readAttribute(path() + QStringLiteral("/type")));
}

bool BacklightDevice::isWritable() const
{
    return QFileInfo(path() + QStringLiteral("/brightness")).isWritable();
}

bool BacklightDevice::writeDirectly(int raw) const
{
    QFile f(path() + QStringLiteral("/brightness"));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = QByteArray::number(raw);
    // The write only fills QFile's buffer; flushing here brings out a refusal by the driver while
    // it can still be returned.
    return f.write(text) == text.size() && f.flush();
}

bool BacklightDevice::isValidName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains('/')
        && !name.contains(QChar(0));
}

QList<BacklightDevice> BacklightDevice::list(const QString &subsystem)
{
    QList<BacklightDevice> out;
    // The sort by name is what panel() relies on to settle ties, and what makes keyboard() take
    // the first match by name.
    const QStringList names = QDir(classRoot + subsystem).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names)
        if (isValidName(name))
            out.append({subsystem, name});
    return out;
}

std::optional<BacklightDevice> BacklightDevice::panel()
{
    auto all = list(QStringLiteral("backlight"));
    // Stable: among equal kinds the name order stays.
    std::stable_sort(all.begin(), all.end(), [](const BacklightDevice &a, const BacklightDevice &b) {
        return typeRank(a.type()) < typeRank(b.type());
    });
    // A device without steps is passed over even when it ranks first, so a raw panel can win over
    // a firmware one whose maximum is 0.
    for (const auto &device : all)
        if (device.maxBrightness().value_or(0) > 0)
            return device;
    return std::nullopt;
}

std::optional<BacklightDevice> BacklightDevice::keyboard()
{
    for (const auto &device : list(QStringLiteral("leds")))
        if (device.name.endsWith(QLatin1String("::kbd_backlight")) && device.maxBrightness().value_or(0) > 0)
            return device;
    return std::nullopt;
}

} // namespace orvane
