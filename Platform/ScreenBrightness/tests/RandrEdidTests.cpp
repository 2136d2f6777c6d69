/*
 * Checks how EDID blocks are compared and how they are read back from a running X server. The
 * comparison needs no server. For the reading, the fixture connects to one, picks its first RandR
 * output and puts an EDID property there, which RandrEdid::read() must return under the output's
 * name. Without a server, an output or support for the property, that test is skipped and not
 * failed.
 */
#include "Platform/ScreenBrightness/RandrEdid.h"
#include "Platform/ScreenBrightness/tests/FakeDdcBus.h"

#include <gtest/gtest.h>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>

using namespace orvane;
using namespace orvane::test;

TEST(RandrEdid, MonitorsAreTheSameWhenTheirBaseBlocksAre)
{
    const QByteArray a = fakeEdid("LG HDMI");
    EXPECT_TRUE(sameMonitor(a, a));
    EXPECT_TRUE(sameMonitor(a + QByteArray(128, 'x'), a)); // extension blocks aside
    EXPECT_FALSE(sameMonitor(a, fakeEdid("Dell DP")));
    // Even identical data doesn't match when it is shorter than a whole 128-byte base block.
    EXPECT_FALSE(sameMonitor(a.left(100), a.left(100)));
}

// Puts an EDID on the X server's first output for one test, as a driver does.
class OutputWithEdid : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "no X server: DISPLAY is unset";
        c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c))
            GTEST_SKIP() << "cannot reach the X server";
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        auto *res
            = xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, root), nullptr);
        if (!res || xcb_randr_get_screen_resources_current_outputs_length(res) == 0) {
            std::free(res);
            GTEST_SKIP() << "the X server has no RandR outputs";
        }
        output = xcb_randr_get_screen_resources_current_outputs(res)[0];
        auto *info
            = xcb_randr_get_output_info_reply(c, xcb_randr_get_output_info(c, output, res->config_timestamp), nullptr);
        name = QString::fromUtf8(reinterpret_cast<const char *>(xcb_randr_get_output_info_name(info)),
                                 xcb_randr_get_output_info_name_length(info));
        std::free(info);
        std::free(res);
        // The 0 lets the server create the atom if it doesn't exist yet, so put() has one to use.
        auto *atomReply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 4, "EDID"), nullptr);
        atom = atomReply->atom;
        std::free(atomReply);
    }
    void TearDown() override
    {
        // gtest calls this after a skip too. xcb_connect() returns an object even on failure,
        // which still has to be disconnected; atom is 0 if SetUp() stopped early, and then there
        // is no property to delete.
        if (!c)
            return;
        if (atom)
            xcb_randr_delete_output_property(c, output, atom);
        // Requests are buffered, and closing the connection without a flush could drop the delete.
        xcb_flush(c);
        xcb_disconnect(c);
    }
    bool put(const QByteArray &edid)
    {
        // The checked form brings a refusal by the server back here, and the check waits until the
        // request has been handled.
        auto cookie = xcb_randr_change_output_property_checked(c, output, atom, XCB_ATOM_INTEGER, 8,
                                                               XCB_PROP_MODE_REPLACE, edid.size(), edid.constData());
        xcb_generic_error_t *err = xcb_request_check(c, cookie);
        std::free(err);
        return !err;
    }

    xcb_connection_t *c = nullptr;
    xcb_randr_output_t output = 0;
    xcb_atom_t atom = 0;
    QString name;
};

TEST_F(OutputWithEdid, TheOutputsEdidIsReadByItsName)
{
    // 256 bytes in all, so a read that stopped after the base block would fail the comparison.
    const QByteArray edid = fakeEdid("LG HDMI") + QByteArray(128, '\x02');
    if (!put(edid))
        GTEST_SKIP() << "the X server keeps no EDID on its outputs";
    const auto all = RandrEdid::read();
    ASSERT_TRUE(all.contains(name)) << qPrintable(name);
    EXPECT_EQ(all.value(name), edid);
}
