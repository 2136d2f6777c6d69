/*
 * Works out which application a process belongs to, and which process owns the active X11 window.
 * X11ActiveWindow::pid() goes from the root window's active window to that window's process id
 * over a connection of its own, renewed when it breaks. desktopEntryIdOfProcess() turns a process
 * id into a desktop entry id, from the launch variables in its environment or else from its
 * executable's name. Whatever cannot be read or found ends as an empty result.
 */
#include "Platform/Workspace/ActiveWindow.h"

#include "Platform/Files/RegularFile.h"
#include "Platform/Workspace/DesktopEntry.h"
#include "Platform/Workspace/Workspace.h"
#include "Platform/Xcb/Xcb.h"

#include <QFileInfo>

#include <xcb/xcb.h>

namespace orvane {

namespace {
// More than any environment a process starts with.
constexpr qint64 largestEnvironment = 1024 * 1024;

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    auto reply = Xcb::reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The first 32-bit value of a property of the given type.
std::optional<quint32> cardinalProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    // An atom that could not be had means there is no property to ask for.
    if (property == XCB_ATOM_NONE)
        return std::nullopt;
    auto reply = Xcb::reply(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1), nullptr));
    // A missing property comes back as a reply of another type, so type, format and length are all
    // checked before the value is read.
    if (!reply || reply->type != type || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
}

// The value of NAME in a process's environment (NUL-separated NAME=value).
std::optional<QByteArray> environmentValue(const QByteArray &environment, const QByteArray &name)
{
    // The "=" keeps a name from matching a longer one: GIO_LAUNCHED_DESKTOP_FILE must not find
    // GIO_LAUNCHED_DESKTOP_FILE_PID.
    const QByteArray prefix = name + '=';
    for (const QByteArray &entry : environment.split('\0'))
        if (entry.startsWith(prefix))
            return entry.mid(prefix.size());
    return std::nullopt;
}

std::optional<QByteArray> processEnvironment(qint64 pid)
{
    OpenedFile opened = openRegularFile(QStringLiteral("/proc/%1/environ").arg(pid));
    if (opened.status != OpenedFile::Status::opened)
        return std::nullopt;
    ReadFile read = readAtMost(opened.file.get(), largestEnvironment);
    if (read.status != ReadFile::Status::read)
        return std::nullopt;
    return read.bytes;
}

QString launchedEntryId(qint64 pid)
{
    const auto environment = processEnvironment(pid);
    if (!environment)
        return {};
    const auto launchedPid = environmentValue(*environment, "GIO_LAUNCHED_DESKTOP_FILE_PID");
    const auto file = environmentValue(*environment, "GIO_LAUNCHED_DESKTOP_FILE");
    // Children inherit these variables. If a terminal launched as process 100 starts a shell as
    // 101, the shell still carries 100 and must not be taken for the terminal.
    if (!launchedPid || !file || launchedPid->toLongLong() != pid)
        return {};
    // Only the file name counts: /usr/share/applications/org.example.App.desktop gives
    // org.example.App.
    const QString name = QFileInfo(QString::fromLocal8Bit(*file)).fileName();
    if (!name.endsWith(QLatin1String(".desktop")))
        return {};
    return name.chopped(int(qstrlen(".desktop")));
}
} // namespace

X11ActiveWindow::~X11ActiveWindow()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool X11ActiveWindow::connect()
{
    // A working connection is kept between calls; a broken one is closed and replaced.
    if (m_connection && !xcb_connection_has_error(m_connection))
        return true;
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection)) {
        // xcb_connect() returns an object even when it fails, and that has to be released too. The
        // null lets the next call try afresh.
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return false;
    }
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    // Atoms belong to the server, so they are fetched again with each new connection.
    m_activeWindowAtom = atom(m_connection, "_NET_ACTIVE_WINDOW");
    m_pidAtom = atom(m_connection, "_NET_WM_PID");
    return true;
}

std::optional<qint64> X11ActiveWindow::pid()
{
    if (!connect())
        return std::nullopt;
    const auto window = cardinalProperty(m_connection, m_root, m_activeWindowAtom, XCB_ATOM_WINDOW);
    // The root can name no window, when nothing has the focus.
    if (!window || *window == XCB_WINDOW_NONE)
        return std::nullopt;
    const auto pid = cardinalProperty(m_connection, *window, m_pidAtom, XCB_ATOM_CARDINAL);
    if (!pid || *pid == 0)
        return std::nullopt;
    return qint64(*pid);
}

QString desktopEntryIdOfProcess(qint64 pid, const std::function<QString(const QString &)> &locate)
{
    // An empty locate falls back to the installed desktop entries; a caller can pass its own
    // lookup instead.
    const std::function<QString(const QString &)> find
        = locate ? locate : [](const QString &id) { return DesktopEntry::locate(id); };
    if (pid <= 0)
        return {};
    // The launch variables come first because they name the entry itself, while an executable's
    // name only may match one. Either id must be valid before it is looked up.
    if (const QString launched = launchedEntryId(pid); isValidBundleIdentifier(launched) && !find(launched).isEmpty())
        return launched;
    // If /proc/42/exe leads to /usr/bin/editor, the id tried is "editor".
    const QString executable = QFileInfo(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget()).fileName();
    if (isValidBundleIdentifier(executable) && !find(executable).isEmpty())
        return executable;
    return {};
}

} // namespace orvane
