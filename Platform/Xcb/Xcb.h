#pragma once

#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace orvane::Xcb {

// A reply (or error) that xcb allocated; freed when dropped.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> reply(T *r)
{
    return Reply<T>(r, &std::free);
}

// The error the server gave a checked request, or none. Waits for the answer.
inline Reply<xcb_generic_error_t> check(xcb_connection_t *c, xcb_void_cookie_t cookie)
{
    return reply(xcb_request_check(c, cookie));
}

// A core protocol error as the X server names it ("BadAccess"), else its code.
QString errorName(const xcb_generic_error_t &error);

} // namespace orvane::Xcb
