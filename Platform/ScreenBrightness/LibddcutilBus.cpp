/*
 * Talks to external monitors over DDC/CI with a libddcutil that is loaded at run time and reached
 * through function pointers. open() checks the I2C devices and then loads the library, monitors()
 * fills m_refs, and reads and writes take a position in that list, so they fail until both have
 * run. Each read or write opens the monitor, makes one call and closes it again. Nothing here
 * locks m_refs, so calls must not overlap.
 */
#include "Platform/ScreenBrightness/LibddcutilBus.h"

#include <QDir>
#include <QFileInfo>

#include <ddcutil_c_api.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace orvane {

namespace {

// Debian 12 ships libddcutil 1.x (libddcutil.so.4), later releases 2.x
// (libddcutil.so.5); the calls used here are in both. Whichever is
// installed is loaded, the one of the header we were built with first.
#if __has_include(<ddcutil_macros.h>)
#include <ddcutil_macros.h>
#endif
#if defined(DDCUTIL_VMAJOR) && DDCUTIL_VMAJOR >= 2
constexpr const char *libraryNames[] = {"libddcutil.so.5", "libddcutil.so.4"};
#else
constexpr const char *libraryNames[] = {"libddcutil.so.4", "libddcutil.so.5"};
#endif

constexpr DDCA_Vcp_Feature_Code brightnessFeature = 0x10;

template <class F>
bool resolve(void *handle, const char *name, F *&out)
{
    out = reinterpret_cast<F *>(::dlsym(handle, name));
    return out != nullptr;
}

} // namespace

struct LibddcutilBus::Library {
    void *handle = nullptr;
    // decltype names the functions without calling them, so the header supplies the signatures and
    // the app does not link against libddcutil.
    decltype(&ddca_get_display_info_list2) displayList = nullptr;
    decltype(&ddca_free_display_info_list) freeDisplayList = nullptr;
    decltype(&ddca_open_display2) openDisplay = nullptr;
    decltype(&ddca_close_display) closeDisplay = nullptr;
    decltype(&ddca_get_non_table_vcp_value) getValue = nullptr;
    decltype(&ddca_set_non_table_vcp_value) setValue = nullptr;

    ~Library()
    {
        if (handle)
            ::dlclose(handle);
    }

    // The first of the names that loads and has every call.
    const char *load()
    {
        for (const char *name : libraryNames) {
            // RTLD_NOW makes a library with unresolved symbols fail here and not in a later call;
            // RTLD_LOCAL keeps its symbols out of other libraries' lookups.
            handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
            if (handle && resolveAll())
                return name;
            // Loaded, but short of a call. The handle is nulled as it is closed, so that after the
            // last name the destructor finds nothing to close twice.
            if (handle)
                ::dlclose(std::exchange(handle, nullptr));
        }
        return nullptr;
    }

    bool resolveAll()
    {
        return resolve(handle, "ddca_get_display_info_list2", displayList)
            && resolve(handle, "ddca_free_display_info_list", freeDisplayList)
            && resolve(handle, "ddca_open_display2", openDisplay) && resolve(handle, "ddca_close_display", closeDisplay)
            && resolve(handle, "ddca_get_non_table_vcp_value", getValue)
            && resolve(handle, "ddca_set_non_table_vcp_value", setValue);
    }

    // Runs fn with the monitor opened; false when it can't be opened.
    template <class F>
    bool withDisplay(void *ref, F fn)
    {
        DDCA_Display_Handle display = nullptr;
        if (openDisplay(ref, true, &display) != 0)
            return false;
        const bool ok = fn(display);
        // Closed whatever fn returned, so a failed call does not leave the monitor open.
        closeDisplay(display);
        return ok;
    }
};

// Both are defined here, where Library is complete, because unique_ptr needs that to delete it.
LibddcutilBus::LibddcutilBus() = default;
LibddcutilBus::~LibddcutilBus() = default;

QString LibddcutilBus::i2cProblem(const QStringList &devices, const QStringList &usable)
{
    if (devices.isEmpty())
        return QStringLiteral("no I2C devices (/dev/i2c-*); the i2c-dev module is not loaded");
    if (usable.isEmpty())
        return QStringLiteral("no permission to use %1 (the user needs the i2c group)").arg(devices.join(QStringLiteral(", ")));
    return {};
}

QString LibddcutilBus::open()
{
    QStringList devices, usable;
    // Matched by hand: a name filter would bring in the regular expression
    // engine for this one prefix.
    for (const QFileInfo &f : QDir(QStringLiteral("/dev")).entryInfoList(QDir::System)) {
        if (!f.fileName().startsWith(QLatin1String("i2c-"), Qt::CaseInsensitive))
            continue;
        devices << f.filePath();
        if (::access(f.filePath().toLocal8Bit().constData(), R_OK | W_OK) == 0)
            usable << f.filePath();
    }
    if (QString problem = i2cProblem(devices, usable); !problem.isEmpty())
        return problem;
    return loadLibrary();
}

QString LibddcutilBus::loadLibrary()
{
    // m_library is set only after a full load, so a second call does nothing and a non-null
    // pointer means that every function was found.
    if (m_library)
        return {};
    auto library = std::make_unique<Library>();
    const char *loaded = library->load();
    if (!loaded)
        return QStringLiteral("libddcutil is not installed (neither %1 nor %2)")
            .arg(QLatin1String(libraryNames[0]), QLatin1String(libraryNames[1]));
    m_libraryName = QString::fromLatin1(loaded);
    logger().notice(QStringLiteral("Loaded %1 for external monitors").arg(m_libraryName));
    m_library = std::move(library);
    return {};
}

std::vector<DdcMonitor> LibddcutilBus::monitors()
{
    std::vector<DdcMonitor> out;
    // Indexes from an earlier listing stop being valid here, even when the new listing fails.
    m_refs.clear();
    DDCA_Display_Info_List *list = nullptr;
    if (!m_library || m_library->displayList(false, &list) != 0 || !list)
        return out;
    for (int i = 0; i < list->ct; ++i) {
        const DDCA_Display_Info &info = list->info[i];
        // index is the size before the push, so it equals the reference's position in m_refs. The
        // EDID bytes are copied because the list that holds them is freed below.
        out.push_back(
            {int(m_refs.size()), QByteArray(reinterpret_cast<const char *>(info.edid_bytes), sizeof info.edid_bytes)});
        m_refs.push_back(info.dref);
    }
    m_library->freeDisplayList(list);
    return out;
}

std::optional<DdcLevel> LibddcutilBus::readBrightness(int monitor)
{
    if (!m_library || monitor < 0 || monitor >= int(m_refs.size()))
        return std::nullopt;
    DDCA_Non_Table_Vcp_Value value{};
    const bool ok = m_library->withDisplay(m_refs[monitor], [&](DDCA_Display_Handle display) {
        return m_library->getValue(display, brightnessFeature, &value) == 0;
    });
    if (!ok)
        return std::nullopt;
    // Each number comes as a high and a low byte: sh 1 and sl 44 give 1 * 256 + 44 = 300.
    return DdcLevel{(value.sh << 8) | value.sl, (value.mh << 8) | value.ml};
}

bool LibddcutilBus::writeBrightness(int monitor, int value)
{
    // The value has to fit the two bytes sent: 300 goes out as 1 and 44, while 65536 would lose
    // its top bit.
    if (!m_library || monitor < 0 || monitor >= int(m_refs.size()) || value < 0 || value > 0xFFFF)
        return false;
    return m_library->withDisplay(m_refs[monitor], [&](DDCA_Display_Handle display) {
        return m_library->setValue(display, brightnessFeature, quint8(value >> 8), quint8(value & 0xFF)) == 0;
    });
}

std::unique_ptr<DdcBus> DdcBus::system()
{
    return std::make_unique<LibddcutilBus>();
}

} // namespace orvane
