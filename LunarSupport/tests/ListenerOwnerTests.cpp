/*
 * Checks how the user id behind a listening socket is found, using fixed text in the format of the
 * kernel's tables. The first test hands that text straight to fromTable(); the second writes it to
 * temporary files and checks that find() works through them in order.
 */
#include "LunarSupport/ListenerOwner.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// As the kernel writes it on a little-endian machine: 127.0.0.1 is 0100007F,
// port 23803 is 5CFB.
const QByteArray tcpTable
    = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 00000000:0016 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1001 1 0 100 0 0 10 "
      "0\n"
      "   1: 0100007F:C350 0100007F:5CFB 01 00000000:00000000 00:00000000 00000000  1000        0 1002 1 0 20 4 30 10 "
      "-1\n"
      "   2: 0100007F:5CFB 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001        0 1003 1 0 100 0 0 10 "
      "0\n"
      "   3: 0100007F:5CFB 0100007F:C350 01 00000000:00000000 00:00000000 00000000  1001        0 1004 1 0 20 4 30 10 "
      "-1\n"
      "   4: 00000000:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000   1000        0 1005 1 0 100 0 0 10 "
      "0\n"
      "   garbage line\n";
const QByteArray tcp6Table = "  sl  local_address                         remote_address                        st "
                             "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
                             "   0: 00000000000000000000000000000000:1F91 00000000000000000000000000000000:0000 0A "
                             "00000000:00000000 00:00000000 00000000  1002        0 2001 1 0 100 0 0 10 0\n"
                             "   1: 0000000000000000FFFF00000100007F:1F92 00000000000000000000000000000000:0000 0A "
                             "00000000:00000000 00:00000000 00000000  1003        0 2002 1 0 100 0 0 10 0\n";
const QHostAddress loopback(QHostAddress::LocalHost);
} // namespace

TEST(ListenerOwner, TheUidOfTheListeningSocketsLine)
{
    // The listener's line, not the established connections on that port.
    EXPECT_EQ(ListenerOwner::fromTable(tcpTable, loopback, 23803), 1001u);
    // A listener on every address takes loopback connections too.
    EXPECT_EQ(ListenerOwner::fromTable(tcpTable, loopback, 0x1F90), 1000u);
    // Root's uid is 0, which must come back as a found owner and not be taken for no result.
    EXPECT_EQ(ListenerOwner::fromTable(tcpTable, loopback, 0x0016), 0u);
    // 50000 is 0xC350, which the table has as a local port only in row 1, an established
    // connection (state 01), so there is no listener to report.
    EXPECT_EQ(ListenerOwner::fromTable(tcpTable, loopback, 50000), std::nullopt);
    EXPECT_EQ(ListenerOwner::fromTable(tcp6Table, loopback, 0x1F91), 1002u);
    // The mapped row must match the plain IPv4 loopback address that is asked for.
    EXPECT_EQ(ListenerOwner::fromTable(tcp6Table, loopback, 0x1F92), 1003u);
    EXPECT_EQ(ListenerOwner::fromTable(tcp6Table, loopback, 23803), std::nullopt);
    EXPECT_EQ(ListenerOwner::fromTable("", loopback, 23803), std::nullopt);
}

TEST(ListenerOwner, FilesAreAskedInOrder)
{
    QTemporaryDir dir;
    // The file is closed when f goes out of scope, so its text is written out before find() reads
    // it.
    auto write = [&](const QString &name, const QByteArray &text) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    const QString tcp = write("tcp", tcpTable), tcp6 = write("tcp6", tcp6Table);
    // The missing file is passed over and the first table has no listener on 0x1F91, so the answer
    // comes from the third path.
    EXPECT_EQ(ListenerOwner::find({dir.filePath("missing"), tcp, tcp6}, loopback, 0x1F91), 1002u);
    EXPECT_EQ(ListenerOwner::find({tcp, tcp6}, loopback, 23803), 1001u);
    EXPECT_EQ(ListenerOwner::find({dir.filePath("missing")}, loopback, 23803), std::nullopt);
}
