#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace orvane::test {

// Puts an environment variable back as it was, set or not, when it ends.
class EnvironmentScope {
public:
    explicit EnvironmentScope(const char *name)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {}
    ~EnvironmentScope()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    EnvironmentScope(const EnvironmentScope &) = delete;
    EnvironmentScope &operator=(const EnvironmentScope &) = delete;

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};

} // namespace orvane::test
