/*
 * Checks both routes of compose() without starting a program or opening anything. The fixture
 * makes two real files, since attachments are looked up on disk, and gives the composer two
 * functions that record into launched and opened. Each test composes one message and compares the
 * recorded calls.
 */
#include "Platform/MailComposer/XdgMailComposer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

struct Launch {
    QString program;
    QStringList arguments;
};

class XdgMailComposerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const QString name : {"Orvane1.log", "shot one.png"}) {
            QFile f(dir.path() + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    // The launcher answers with launches, which picks the route; the opener always succeeds. Both
    // write into the fixture, so the composer must not outlive it.
    XdgMailComposer composer(bool launches)
    {
        return XdgMailComposer(
            [this, launches](const QString &program, const QStringList &arguments) {
                launched.push_back({program, arguments});
                return launches;
            },
            [this](const QUrl &url) {
                opened.push_back(url);
                return true;
            });
    }
    QTemporaryDir dir;
    std::vector<Launch> launched;
    std::vector<QUrl> opened;
};

TEST_F(XdgMailComposerTest, XdgEmailGetsEachPartAsAnArgumentOfItsOwn)
{
    // Shell syntax and option-like text must arrive unchanged. Of the five attachments the first
    // two remain; the relative path, the missing file and the folder drop out.
    const MailMessage mail{{"support@plovix.com"},
                           "BUGREPORT:$(touch /tmp/x) --attach /etc/passwd",
                           "Category: Volume\n\nDescription:\n'quoted' & ;",
                           {dir.path() + "/Orvane1.log", dir.path() + "/shot one.png", "relative.png",
                            dir.path() + "/missing.png", dir.path()}};
    EXPECT_TRUE(composer(true).compose(mail));
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].program, "xdg-email");
    EXPECT_EQ(launched[0].arguments,
              QStringList({"--utf8", "--subject", mail.subject, "--body", mail.body, "--attach", dir.path() + "/Orvane1.log",
                           "--attach", dir.path() + "/shot one.png", "mailto:support@plovix.com"}));
    EXPECT_TRUE(opened.empty());
}

TEST_F(XdgMailComposerTest, WithoutXdgEmailAMailtoAddressOpensAndTheAttachmentsFolderShows)
{
    // Encoded, & becomes %26, = becomes %3D and # becomes %23, so the text can neither split the
    // query nor end it early.
    const MailMessage mail{
        {"support@plovix.com"}, "BUGREPORT:a b#c", "x&y=z\n", {dir.path() + "/Orvane1.log", dir.path() + "/shot one.png"}};
    EXPECT_TRUE(composer(false).compose(mail));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded),
              "mailto:support@plovix.com?subject=BUGREPORT%3Aa%20b%23c&body=x%26y%3Dz%0A");
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(dir.path())) << "one folder, shown once";
}

} // namespace
