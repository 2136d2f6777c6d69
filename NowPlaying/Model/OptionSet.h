#pragma once

#include <initializer_list>

namespace orvane {

// A set of flags over a raw integer, as the settings store it. Every raw
// value is a set: bits that name no member stay as they are. Self is the
// set type itself, so two option sets never mix.
template <class Self, class Raw>
struct OptionSet {
    Raw rawValue{};

    constexpr OptionSet() = default;
    constexpr explicit OptionSet(Raw raw) : rawValue(raw) {}
    static constexpr Self of(std::initializer_list<Self> members)
    {
        Self set{};
        for (Self m : members)
            set.insert(m);
        return set;
    }

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(Self member) const { return (rawValue & member.rawValue) == member.rawValue; }
    constexpr void insert(Self member) { rawValue = Raw(rawValue | member.rawValue); }
    constexpr void remove(Self member) { rawValue = Raw(rawValue & ~member.rawValue); }
    constexpr Self operator|(Self other) const { return Self(Raw(rawValue | other.rawValue)); }
    constexpr Self operator&(Self other) const { return Self(Raw(rawValue & other.rawValue)); }
    constexpr bool operator==(const OptionSet &) const = default;
};

} // namespace orvane
