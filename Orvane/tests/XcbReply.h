#pragma once

#include <cstdlib>

namespace orvane::test {

// Owns an xcb reply and frees it.
template <class T>
struct Reply {
    T *p;
    explicit Reply(T *r) : p(r) {}
    ~Reply() { std::free(p); }
    Reply(const Reply &) = delete;
    Reply &operator=(const Reply &) = delete;
    T *operator->() const { return p; }
    explicit operator bool() const { return p; }
};

} // namespace orvane::test
