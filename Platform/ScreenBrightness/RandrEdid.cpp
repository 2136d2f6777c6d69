/*
 * Asks the X server for the EDID of each output, and compares EDIDs to tell whether two come from
 * one monitor. read() opens a connection, lets readFrom() go through the outputs, and closes it.
 * Each request waits for its reply before the next is sent, so the time taken grows with the
 * number of outputs.
 */
#include "Platform/ScreenBrightness/RandrEdid.h"

#include "Platform/Xcb/Xcb.h"

#include <xcb/randr.h>

namespace orvane {

namespace {

xcb_atom_t edidAtom(xcb_connection_t *c)
{
    static const char name[] = "EDID";
    // The 1 asks for the atom only if it exists: otherwise the answer is NONE and readFrom()
    // returns nothing. The size leaves out the closing NUL, so 4 characters are sent.
    auto r = Xcb::reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QByteArray outputEdid(xcb_connection_t *c, xcb_randr_output_t output, xcb_atom_t atom)
{
    // 128 units of 32 bits: room for a base block and three extensions.
    auto prop = Xcb::reply(xcb_randr_get_output_property_reply(
        c, xcb_randr_get_output_property(c, output, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 128, 0, 0), nullptr));
    // An output without the property replies with format 0, so it ends here as well.
    if (!prop || prop->format != 8)
        return {};
    return QByteArray(reinterpret_cast<const char *>(xcb_randr_get_output_property_data(prop.get())),
                      xcb_randr_get_output_property_data_length(prop.get()));
}

QHash<QString, QByteArray> readFrom(xcb_connection_t *c)
{
    QHash<QString, QByteArray> out;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t atom = edidAtom(c);
    // The "current" request returns what the server already knows and does not probe the outputs,
    // which can be slow.
    auto resources = Xcb::reply(
        xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, root), nullptr));
    if (!resources || atom == XCB_ATOM_NONE)
        return out;
    const xcb_randr_output_t *outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    for (int i = 0; i < count; ++i) {
        auto info = Xcb::reply(xcb_randr_get_output_info_reply(
            c, xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp), nullptr));
        if (!info)
            continue;
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(xcb_randr_get_output_info_name(info.get())),
                                               xcb_randr_get_output_info_name_length(info.get()));
        const QByteArray edid = outputEdid(c, outputs[i], atom);
        if (!edid.isEmpty())
            out.insert(name, edid);
    }
    return out;
}

} // namespace

namespace RandrEdid {

QHash<QString, QByteArray> read()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    QHash<QString, QByteArray> out;
    if (!xcb_connection_has_error(c))
        out = readFrom(c);
    // A failed xcb_connect still returns an object that has to be released, so this runs in both
    // cases.
    xcb_disconnect(c);
    return out;
}

} // namespace RandrEdid

bool sameMonitor(const QByteArray &edid, const QByteArray &other)
{
    // The size check keeps two empty or cut-off EDIDs from counting as a match.
    return edid.size() >= 128 && other.size() >= 128 && edid.left(128) == other.left(128);
}

} // namespace orvane
