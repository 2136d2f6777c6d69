// A settings file as the app reads it at launch and whenever it changes on
// disk: the text of one domain's file (the app's own, Lunar's, BetterDisplay's
// or the global one; the first byte picks it, and whether the launch's
// migrations run over it), then every stored value read back through every
// stored form a key of the app has.
#include "FuzzSupport.h"

#include "Audio/AudioSettings.h"
#include "CircularTheme/CircularGaugeStyle.h"
#include "ClassicTheme/ClassicThemeSettings.h"
#include "ExternalAppSupport/ExternalSourceSupport.h"
#include "IOSTheme/IOSThemeSettings.h"
#include "KeyboardBrightness/KeyboardBrightnessSettings.h"
#include "NowPlaying/Model/NowPlayingSettingTypes.h"
#include "NowPlaying/Model/NowPlayingSettings.h"
#include "Orvane/Settings/AppSettings.h"
#include "Orvane/Settings/SettingsSection.h"
#include "Orvane/Shell/FocusFilter.h"
#include "Orvane/Support/VersionMigrations.h"
#include "OrvaneCore/Alignment.h"
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/HUDModelTypes.h"
#include "OrvaneCore/PopupTransition.h"
#include "Platform/Settings/Key.h"
#include "Platform/Shortcuts/Shortcut.h"
#include "ThemeSettings/Theme.h"
#include "ZaverAzo/NotchSettings.h"

#include <QApplication>
#include <QFile>

#include <cmath>

using namespace orvane;

namespace {
const char *const domainNames[] = {SettingsStore::appDomainName, "fyi.lunar.Lunar", "pro.betterdisplay.BetterDisplay"};

template <class T>
void decodeAs(const QJsonValue &stored)
{
    const auto value = SettingCodec<T>::decode(stored);
    if constexpr (std::is_floating_point_v<T>)
        ORVANE_FUZZ_CHECK(!value || std::isfinite(*value));
    // What reads stores again, and reads back as the same value.
    if (value)
        if (const auto again = SettingCodec<T>::encode(*value))
            ORVANE_FUZZ_CHECK(SettingCodec<T>::decode(*again) == value);
}

template <class... T>
void decodeAsEach(const QJsonValue &stored)
{
    (decodeAs<T>(stored), ...);
}

void readEveryForm(const QJsonValue &stored)
{
    decodeAsEach<bool, double, float, int, qint64, QString, QStringList, QByteArray>(stored);
    decodeAsEach<Alignment, HorizontalAlignment, Edge, LockscreenMode, ShowOnScreenBehavior, PopupTransition,
                 ThemeDisplayBehavior<Theme>, ThemeDisplayBehavior<NowPlayingTheme>>(stored);
    decodeAsEach<SystemSounds, KeyboardBrightnessShortcut, Shortcut, ExternalSourceSupport, FFilters>(stored);
    decodeAsEach<CircleStyle, CircleColorScheme, ThemeSize, NotchSize>(stored);
    decodeAsEach<BlurMode, MediaChangeBehavior, NotchThemeButton, ScriptablePlayerApp, BlackWhiteList, NowPlayingShape,
                 NowPlayingTheme, NowPlayingClientSet>(stored);
    decodeAsEach<SettingsSection, StyleSettingsKind>(stored);
}

// The migrations a launch runs over the stored settings: those of every
// launch, then the version steps that only change settings (the others
// register a login item or show a notice).
void migrate()
{
    migrateClassicThemeSettings();
    migrateVisibleModeSettings();
    migrateCoreSettings();
    if (const auto stored = Keys::lastInstalledVersion().get())
        (void)VersionMigrations::compareVersions(*stored, VersionMigrations::newestStepVersion());
    migrateNowPlayingShowOnChange();
    migrateNowPlayingTheme();
    migrateThemeSetting();
    migrateIOSThemeSettings();
}

QString filePath(const char *domain)
{
    return SettingsStore::directory() + QLatin1Char('/') + QLatin1String(domain) + QStringLiteral(".json");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::setUp<QApplication>(argc, argv);
    SettingsStore::setDirectory(fuzz::scratchFolder() + QStringLiteral("/settings"));
    QDir().mkpath(SettingsStore::directory());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const char *domainName = domainNames[data[0] % std::size(domainNames)];
    const bool runMigrations = data[0] & 0x80;
    SettingsDomain &domain = SettingsStore::domain(QLatin1String(domainName));
    {
        QFile file(filePath(domainName));
        ORVANE_FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
    domain.reload();
    if (runMigrations && domain.name() == QLatin1String(SettingsStore::appDomainName))
        migrate();
    for (const QString &key : domain.persistentKeys())
        if (const auto stored = domain.value(key))
            readEveryForm(*stored);

    // The next input starts from no file; what was kept aside goes too.
    for (const QString &name : QDir(SettingsStore::directory()).entryList(QDir::Files))
        QFile::remove(SettingsStore::directory() + QLatin1Char('/') + name);
    domain.reload();
    return 0;
}
