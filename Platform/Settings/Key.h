#pragma once

#include "Async/Stream.h"
#include "Platform/Settings/SettingCodec.h"
#include "Platform/Settings/SettingsDomain.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <type_traits>

namespace orvane {

// The values a numeric setting can take, ends included.
template <class T>
struct ValueRange {
    T min;
    T max;
};

// A typed setting. Creating the key registers its default's stored form in
// the domain's registration layer. Reading gives the stored value, or the
// default when nothing is stored or the stored value can't be read back.
//
// A numeric key may have a range: a stored value outside it reads as the
// nearer end (one its type can't hold, NaN or infinite, reads as the default,
// as any unreadable value does). The stored value stays as it was written.
template <class T>
class Key {
public:
    Key(QString name, T defaultValue, SettingsDomain &domain = SettingsStore::standard())
        : m_name(std::move(name)), m_default(std::move(defaultValue)), m_domain(&domain)
    {
        if (auto stored = SettingCodec<T>::encode(m_default))
            m_domain->registerDefault(m_name, *stored);
    }
    Key(QString name, T defaultValue, ValueRange<T> range,
        SettingsDomain &domain = SettingsStore::standard()) requires std::is_arithmetic_v<T>
        : Key(std::move(name), std::move(defaultValue), domain)
    {
        m_range = range;
    }

    const QString &name() const { return m_name; }
    const T &defaultValue() const { return m_default; }
    SettingsDomain &domain() const { return *m_domain; }

    T get() const { return bounded(unbounded()); }

    // The stored value without the range applied, for a settings page that
    // shows a stray value as it is.
    T unbounded() const
    {
        if (auto stored = m_domain->value(m_name))
            if (auto v = SettingCodec<T>::decode(*stored))
                return *v;
        return m_default;
    }

    // A value without a stored form is reported and removes the entry.
    void set(const T &value) const
    {
        if (auto stored = SettingCodec<T>::encode(value)) {
            m_domain->setValue(m_name, *stored);
        } else {
            std::printf("Could not store a value for %s\n", qPrintable(m_name));
            std::fflush(stdout);
            m_domain->removeValue(m_name);
        }
    }

    // Removes the stored value; the key reads its default again.
    void reset() const { m_domain->removeValue(m_name); }

    // The current value first, then the value after every change.
    Stream<T> values() const
    {
        return Stream<T>::currentThenChanges([k = *this] { return k.get(); }, changes());
    }
    // The value after every change from now on.
    Stream<T> changes() const
    {
        const QString name = m_name;
        const Key self = *this;
        return m_domain->changedKeys().filter([name](const QString &k) { return k == name; }).map([self](const QString &) {
            return self.get();
        });
    }

private:
    T bounded(const T &value) const
    {
        // The codecs refuse NaN and infinities, so value is a real number.
        if constexpr (std::is_arithmetic_v<T>) {
            return m_range ? std::clamp(value, m_range->min, m_range->max) : value;
        } else {
            return value;
        }
    }

    QString m_name;
    T m_default;
    SettingsDomain *m_domain;
    std::optional<ValueRange<T>> m_range;
};

// A setting with no default: absent reads as none, and nothing is registered.
template <class T>
class OptionalKey {
public:
    explicit OptionalKey(QString name, SettingsDomain &domain = SettingsStore::standard())
        : m_name(std::move(name)), m_domain(&domain)
    {}

    const QString &name() const { return m_name; }
    SettingsDomain &domain() const { return *m_domain; }

    std::optional<T> get() const
    {
        if (auto stored = m_domain->value(m_name))
            return SettingCodec<T>::decode(*stored);
        return std::nullopt;
    }
    // The persistent layer only, as migrations read.
    std::optional<T> persistent() const
    {
        if (auto stored = m_domain->persistentValue(m_name))
            return SettingCodec<T>::decode(*stored);
        return std::nullopt;
    }

    void set(const std::optional<T> &value) const
    {
        std::optional<QJsonValue> stored;
        if (value)
            stored = SettingCodec<T>::encode(*value);
        if (stored)
            m_domain->setValue(m_name, *stored);
        else
            m_domain->removeValue(m_name);
    }
    void reset() const { m_domain->removeValue(m_name); }

    Stream<std::optional<T>> values() const
    {
        return Stream<std::optional<T>>::currentThenChanges([k = *this] { return k.get(); }, changes());
    }
    Stream<std::optional<T>> changes() const
    {
        const QString name = m_name;
        const OptionalKey self = *this;
        return m_domain->changedKeys().filter([name](const QString &k) { return k == name; }).map([self](const QString &) {
            return self.get();
        });
    }

private:
    QString m_name;
    SettingsDomain *m_domain;
};

} // namespace orvane

// Defines a key accessor `const Key<Type> &name()` stored under "name"; meant
// for X-macro lists of a module's keys (extra arguments go to the Key).
#define ORVANE_DEFINE_KEY(Type, name, defaultValue, ...)                                                               \
    const Key<Type> &name()                                                                                            \
    {                                                                                                                  \
        static const Key<Type> key(#name, defaultValue __VA_OPT__(, ) __VA_ARGS__);                                    \
        return key;                                                                                                    \
    }
