/*
 * Checks that version texts and the serial number are handed out only when the source holds proper
 * text. Bundles are built from small maps and serial numbers read from temporary files, so each
 * malformed case stands alone.
 */
#include "OrvaneCore/Bundle.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;

TEST(Bundle, VersionsComeFromTheInfoAndOnlyAsText)
{
    EXPECT_EQ(Bundle::main().bundleIdentifier(), QString("com.plovix.Orvane"));
    // Asserted, not expected, because the next line dereferences the value.
    ASSERT_TRUE(Bundle::main().shortVersion());
    EXPECT_TRUE(Bundle::main().shortVersion()->contains('.'));
    EXPECT_TRUE(Bundle::main().buildVersion());

    const Bundle noBuild(QVariantMap{{"CFBundleShortVersionString", "1.2"}});
    EXPECT_EQ(noBuild.shortVersion(), QString("1.2"));
    EXPECT_FALSE(noBuild.buildVersion());
    // A number is not converted to text: 12 counts as no version.
    const Bundle numeric(QVariantMap{{"CFBundleShortVersionString", 12}});
    EXPECT_FALSE(numeric.shortVersion());
}

TEST(SerialNumber, ReadsTrimmedTextOrNothing)
{
    QTemporaryDir dir;
    // The file is closed when the lambda returns, so its content is on disk before it is read.
    auto file = [&](const char *name, const QByteArray &content) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return dir.filePath(name);
    };
    EXPECT_EQ(SerialNumber::read(file("plain", "C02XK1ABJG5H")), "C02XK1ABJG5H");
    EXPECT_EQ(SerialNumber::read(file("padded", "  C02XK1ABJG5H \n")), "C02XK1ABJG5H");
    // The length is given because the content holds a zero byte, at which a plain literal would
    // end.
    EXPECT_EQ(SerialNumber::read(file("binary", QByteArray("\x01\x00\x02", 3))), "");
    // Neither byte can occur in valid UTF-8.
    EXPECT_EQ(SerialNumber::read(file("latin1", "\xff\xfe")), "");
    EXPECT_EQ(SerialNumber::read(dir.filePath("missing")), "");
}
