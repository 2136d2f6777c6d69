/*
 * Tests the paired devices at two levels: the conversion of class codes, with a fake installed as
 * the shared source, and the D-Bus reading itself, against a fake object tree on the session bus
 * and against buses where no such service answers. The shared source and the log sink are
 * process-wide, so the tests that replace them reset them before they end.
 */
#include "PairedDevices/BlueZTypes.h"
#include "PairedDevices/Device.h"
#include "PairedDevices/PairedDeviceSource.h"
#include "PairedDevices/tests/FakePairedDeviceSource.h"

#include "Loggable/tests/MemoryLogSink.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QThread>

#include <gtest/gtest.h>

using namespace orvane;
using Major = Device::MajorDeviceClass;
using Minor = Device::MinorDeviceClass;

TEST(PairedDevices, ClassCodesBecomeClassesOrNone)
{
    FakePairedDeviceSource source;
    // The codes probe the edges: major 31 is above the last class, minor 3 and 17 are gaps, and
    // minor 19 is just past gaming. Each should empty its own field only, leaving the other field
    // and the address intact.
    source.devices = {
        {"AA:BB:CC:00:00:01", 4, 1}, // a headset
        {"AA:BB:CC:00:00:02", 4, 3}, // no such minor class
        {"AA:BB:CC:00:00:03", 31, 17}, {"AA:BB:CC:00:00:04", 1, 19}, {"AA:BB:CC:00:00:05", 9, 18},
    };
    PairedDeviceSource::setShared(&source);
    const std::vector<Device> expected = {
        {Minor::headset, Major::audioVideo, "AA:BB:CC:00:00:01"},
        {std::nullopt, Major::audioVideo, "AA:BB:CC:00:00:02"},
        {std::nullopt, std::nullopt, "AA:BB:CC:00:00:03"},
        {std::nullopt, Major::computer, "AA:BB:CC:00:00:04"},
        {Minor::gaming, Major::health, "AA:BB:CC:00:00:05"},
    };
    EXPECT_EQ(Device::pairedDevices(), expected);
    EXPECT_EQ(Device::pairedDevices(), expected);
    EXPECT_EQ(source.reads, 2); // nothing cached
    source.devices.clear();
    EXPECT_TRUE(Device::pairedDevices().empty());
    // The installed source is a local of this test, so it has to be taken out before it goes out
    // of scope.
    PairedDeviceSource::setShared(nullptr);
    EXPECT_EQ(Device::allMinorDeviceClasses().size(), 17u);
}

namespace {

// BlueZ's object tree, served from a thread of its own so the blocking call
// of the source can be answered.
class FakeObjectManager : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.ObjectManager")
public:
    explicit FakeObjectManager(QObject *parent) : QDBusAbstractAdaptor(parent) {}
    // Filled before the object moves to its serving thread and not changed afterwards, so it needs
    // no lock.
    DBusManagedObjects objects;
public slots:
    // The slot's name is the D-Bus method name and its return value the reply, so both must match
    // what the source calls and expects.
    DBusManagedObjects GetManagedObjects() { return objects; }
};

// Without a cod the "Class" key is left out altogether, rather than sent as 0, to reproduce a
// device that has no class. A given cod stays an unsigned 32-bit value on the bus.
QVariantMap bluezDevice(const QString &address, bool paired, std::optional<quint32> cod)
{
    QVariantMap props{{"Address", address}, {"Paired", paired}, {"Name", "x"}};
    if (cod)
        props.insert("Class", QVariant::fromValue(*cod));
    return props;
}

} // namespace

TEST(BlueZPairedDeviceSource, ReadsPairedDevicesFromTheObjectTree)
{
    // The fake needs a real bus to be served on; without one the test is skipped, not failed.
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus; scripts/test.sh starts one";
    // The fake's slot returns one of these types and is exported before the source's constructor
    // would register them.
    registerBlueZTypes();
    // The process id keeps the name unique, so test runs sharing a bus don't compete for it.
    const QString service = QStringLiteral("org.bluez.test%1").arg(QCoreApplication::applicationPid());
    QThread thread;
    thread.start();
    QObject root;
    auto *manager = new FakeObjectManager(&root);
    const auto path = [](const char *p) { return QDBusObjectPath(p); };
    manager->objects = {
        {path("/org/bluez"), {{"org.bluez.AgentManager1", {}}}},
        {path("/org/bluez/hci0"), {{"org.bluez.Adapter1", {{"Address", "00:11:22:33:44:55"}}}}},
        // 0x240404: audio/video, wearable headset (minor 1)
        {path("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_01"),
         {{"org.bluez.Device1", bluezDevice("AA:BB:CC:DD:EE:01", true, 0x240404)}}},
        {path("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_02"),
         {{"org.bluez.Device1", bluezDevice("AA:BB:CC:DD:EE:02", false, 0x240418)}}},
        // Bluetooth LE: no class
        {path("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_03"),
         {{"org.bluez.Device1", bluezDevice("AA:BB:CC:DD:EE:03", true, std::nullopt)}}},
        {path("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_04"), {{"org.bluez.Device1", bluezDevice("", true, 0x240418)}}},
        // 0x240418: audio/video, headphones (minor 6)
        {path("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_05"),
         {{"org.bluez.Device1", bluezDevice("AA:BB:CC:DD:EE:05", true, 0x240418)}}},
    };
    // The adaptor is a child of root and moves along with it. From here on its slot runs in the
    // other thread's event loop, which stays free while this thread blocks in the call.
    root.moveToThread(&thread);
    // A connection of its own keeps the fake's service apart from the session connection that the
    // source calls through.
    QDBusConnection serving = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-bluez");
    ASSERT_TRUE(serving.registerObject("/", &root, QDBusConnection::ExportAdaptors));
    ASSERT_TRUE(serving.registerService(service));

    BlueZPairedDeviceSource source(QDBusConnection::sessionBus(), service);
    // Of the seven objects three remain: two have no Device1 interface, 02 is not paired and 04
    // has no address. 03 stays, with both codes 0.
    EXPECT_EQ(source.pairedDevices(),
              (std::vector<PairedDeviceRecord>{
                  {"AA:BB:CC:DD:EE:01", 4, 1},
                  {"AA:BB:CC:DD:EE:03", 0, 0},
                  {"AA:BB:CC:DD:EE:05", 4, 6},
              }));

    serving.unregisterService(service);
    serving.unregisterObject("/");
    QDBusConnection::disconnectFromBus("fake-bluez");
    // An object can only be moved away by the thread it lives in, so the move runs there and this
    // thread waits for it. It has to come before quit(), while that event loop can still run it;
    // root is then destroyed in the thread it belongs to.
    QMetaObject::invokeMethod(
        &root, [&root] { root.moveToThread(QCoreApplication::instance()->thread()); }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}

TEST(BlueZPairedDeviceSource, WithoutBlueZTheListIsEmptyAndThatIsLoggedOnce)
{
    auto log = std::make_shared<MemoryLogSink>();
    Logger::setSink(log);
    // With a session bus running, the two entries take different failure paths: the first is
    // connected but has no such service, the second is not connected at all.
    const std::vector<QDBusConnection> buses
        = {QDBusConnection::sessionBus(), QDBusConnection(QStringLiteral("never-connected"))};
    for (const auto &bus : buses) {
        // A new source for each bus starts with its flag unset, so four failed reads should leave
        // two log entries, one per source.
        BlueZPairedDeviceSource source(bus, QStringLiteral("org.bluez.absent.test"));
        EXPECT_TRUE(source.pairedDevices().empty());
        EXPECT_TRUE(source.pairedDevices().empty());
    }
    ASSERT_EQ(log->entries().size(), 2u);
    // The category is expected to be the source's identifier(), "PairedDevices", with "SubSystem"
    // appended.
    for (const auto &e : log->entries())
        EXPECT_EQ(e.category, "PairedDevicesSubSystem");
    // Detaches this test's sink, so later tests don't log into it.
    Logger::setSink(nullptr);
}

#include "PairedDevicesTests.moc"
