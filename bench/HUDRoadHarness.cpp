// The volume key's road measured from outside an app, as a user meets it: an
// XTest key press, then the sound server's change event on a libpulse client
// of our own, the HUD window's MapNotify on the root (SubstructureNotify), and
// the first frame of HUD content on screen (XDamage on the window, its pixels
// read back: the first frame in which they differ visibly from the desktop,
// and whether it or a later frame of the show is darker than the HUD at rest). The same run measures processor time and
// resident memory from /proc/<pid>. It knows nothing of the app it measures,
// so it measures the peers (pasystray and the like) the same way; those that
// map no HUD window get the key → volume figures only.
//
//   orvane-hud-road --name NAME --pid PID [--hud] [--presses N]
//       measures; prints "NAME<TAB>metric<TAB>value" lines
//   orvane-hud-road --name NAME --pid PID [--hud] --shows N
//       processor time per show and hide alone, over N presses from hidden
//   orvane-hud-road --name NAME --pid PID [--hud] --idle SECONDS [--also NAME=PID]...
//       the idle cost instead: wake-ups per minute over SECONDS untouched,
//       resident memory then, after 1,000 presses, and the wake-ups over
//       SECONDS once more after them; --also measures another process (the
//       app's helper) alongside, as a column of its own
//   orvane-hud-road --table FILE...
//       prints the lines of several apps side by side as a Markdown table;
//       an app measured in several runs gets the range of its figures
//
// Needs DISPLAY (an X server without a compositor: the pixels read back are
// the screen's) and a sound server libpulse finds (PULSE_SERVER).
#include <pulse/pulseaudio.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <signal.h>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr uint32_t raiseVolume = 0x1008FF13, lowerVolume = 0x1008FF11;
// The root's colour while we measure: what no HUD draws.
constexpr uint32_t desktopPixel = 0x3a5a7a;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v[size_t(std::lround(double(v.size() - 1) * p))];
}

// ---- the measured process, from /proc ----

struct Process {
    pid_t pid = 0;

    std::string read(const std::string &path) const
    {
        std::ifstream in("/proc/" + std::to_string(pid) + path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool alive() const { return ::kill(pid, 0) == 0; }
    // utime + stime of every thread so far.
    double cpuMs() const
    {
        const std::string stat = read("/stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos)
            return NAN;
        std::istringstream fields(stat.substr(close + 2));
        std::string f;
        double utime = 0, stime = 0;
        for (int i = 3; fields >> f; ++i) {
            if (i == 14)
                utime = std::stod(f);
            if (i == 15) {
                stime = std::stod(f);
                break;
            }
        }
        return (utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
    }
    double rssKb() const { return field(read("/status"), "VmRSS:"); }
    // Its share of the pages it maps: shared libraries count divided by
    // the processes that map them.
    double pssKb() const { return field(read("/smaps_rollup"), "\nPss:"); }
    // Its own written pages (heap, buffers, relocated data): what only it
    // holds and nothing on disk backs.
    double privateDirtyKb() const { return field(read("/smaps_rollup"), "\nPrivate_Dirty:"); }
    // Context switches of all its threads: each one is a wake-up.
    double wakeUps() const
    {
        double sum = NAN;
        for (const auto &[thread, switches] : threadWakeUps())
            sum = (std::isnan(sum) ? 0 : sum) + switches;
        return sum;
    }
    // The same per thread, by thread id and name ("1234 QDBusConnection").
    std::map<std::string, double> threadWakeUps() const
    {
        std::map<std::string, double> threads;
        DIR *dir = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
        if (!dir)
            return threads;
        while (dirent *e = readdir(dir)) {
            if (e->d_name[0] == '.')
                continue;
            const std::string task = std::string("/task/") + e->d_name;
            const std::string status = read(task + "/status");
            std::string comm = read(task + "/comm");
            comm.erase(comm.find_last_not_of('\n') + 1);
            threads[std::string(e->d_name) + " " + comm]
                = field(status, "voluntary_ctxt_switches:") + field(status, "nonvoluntary_ctxt_switches:");
        }
        closedir(dir);
        return threads;
    }

private:
    static double field(const std::string &text, const char *name)
    {
        const auto at = text.find(name);
        return at == std::string::npos ? NAN : std::atof(text.c_str() + at + std::strlen(name));
    }
};

// ---- the sound server, seen by a client of our own ----

// Timestamps every change of the default output device on libpulse's own
// thread, so the waiting of the X side does not blur them.
class PulseWatch {
public:
    bool start()
    {
        m_loop = pa_threaded_mainloop_new();
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "orvane-hud-road");
        pa_context_set_state_callback(m_context, &PulseWatch::state, this);
        pa_context_set_subscribe_callback(m_context, &PulseWatch::event, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        pa_threaded_mainloop_lock(m_loop);
        pa_threaded_mainloop_start(m_loop);
        while (!m_ready && !m_failed)
            pa_threaded_mainloop_wait(m_loop);
        pa_threaded_mainloop_unlock(m_loop);
        return m_ready && waitForVolume();
    }
    ~PulseWatch()
    {
        if (m_loop)
            pa_threaded_mainloop_stop(m_loop);
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        if (m_loop)
            pa_threaded_mainloop_free(m_loop);
    }

    // The changes seen since the last call.
    std::vector<Clock::time_point> takeChanges()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_changes, {});
    }
    // The default output's level (0…1, loudest channel) as last read.
    double volume()
    {
        std::lock_guard lock(m_mutex);
        return m_volume;
    }
    bool setVolume(double level)
    {
        pa_threaded_mainloop_lock(m_loop);
        pa_cvolume cv;
        pa_cvolume_set(&cv, m_channels, pa_volume_t(std::lround(level * PA_VOLUME_NORM)));
        pa_operation *op = pa_context_set_sink_volume_by_index(m_context, m_sink, &cv, nullptr, nullptr);
        if (op)
            pa_operation_unref(op);
        pa_operation *mute = pa_context_set_sink_mute_by_index(m_context, m_sink, 0, nullptr, nullptr);
        if (mute)
            pa_operation_unref(mute);
        pa_threaded_mainloop_unlock(m_loop);
        return op != nullptr;
    }

private:
    bool waitForVolume()
    {
        pa_threaded_mainloop_lock(m_loop);
        pa_operation *op = pa_context_get_server_info(m_context, &PulseWatch::server, this);
        if (op)
            pa_operation_unref(op);
        while (!m_haveSink && !m_failed)
            pa_threaded_mainloop_wait(m_loop);
        pa_threaded_mainloop_unlock(m_loop);
        return m_haveSink;
    }
    void read()
    {
        if (pa_operation *op = pa_context_get_sink_info_by_index(m_context, m_sink, &PulseWatch::sink, this))
            pa_operation_unref(op);
    }

    static void state(pa_context *c, void *self)
    {
        auto *s = static_cast<PulseWatch *>(self);
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY:
            s->m_ready = true;
            observeFirst();
            if (pa_operation *op = pa_context_subscribe(c, PA_SUBSCRIPTION_MASK_SINK, nullptr, nullptr))
                pa_operation_unref(op);
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED: s->m_failed = true; break;
        default: return;
        }
        pa_threaded_mainloop_signal(s->m_loop, 0);
    }
    // The timestamps are taken on this thread: while the measured app's HUD
    // keeps the X server and this harness's pixel reading busy, a thread of
    // ordinary priority would wait its turn behind them on a loaded machine,
    // and its lateness would count as the app's. So it runs before them
    // where the system lets it (real-time, else a higher priority).
    static void observeFirst()
    {
        const sched_param param{1};
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0)
            return;
        if (setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), -10) == 0)
            return;
        std::fprintf(stderr, "hud-road: the sound server's changes are timed at ordinary priority\n");
    }
    static void server(pa_context *c, const pa_server_info *info, void *self)
    {
        auto *s = static_cast<PulseWatch *>(self);
        if (!info || !info->default_sink_name) {
            s->m_failed = true;
            pa_threaded_mainloop_signal(s->m_loop, 0);
            return;
        }
        if (pa_operation *op = pa_context_get_sink_info_by_name(c, info->default_sink_name, &PulseWatch::sink, s))
            pa_operation_unref(op);
    }
    static void sink(pa_context *, const pa_sink_info *info, int eol, void *self)
    {
        auto *s = static_cast<PulseWatch *>(self);
        if (eol || !info)
            return;
        {
            std::lock_guard lock(s->m_mutex);
            s->m_sink = info->index;
            s->m_channels = info->volume.channels;
            s->m_volume = info->mute ? 0.0 : double(pa_cvolume_max(&info->volume)) / PA_VOLUME_NORM;
        }
        s->m_haveSink = true;
        pa_threaded_mainloop_signal(s->m_loop, 0);
    }
    static void event(pa_context *, pa_subscription_event_type_t type, uint32_t index, void *self)
    {
        const auto now = Clock::now();
        auto *s = static_cast<PulseWatch *>(self);
        if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK
            || (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_CHANGE || index != s->m_sink)
            return;
        {
            std::lock_guard lock(s->m_mutex);
            s->m_changes.push_back(now);
        }
        s->read();
    }

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    bool m_ready = false, m_failed = false, m_haveSink = false;
    uint32_t m_sink = PA_INVALID_INDEX;
    uint8_t m_channels = 2;
    std::mutex m_mutex;
    double m_volume = -1;
    std::vector<Clock::time_point> m_changes;
};

// ---- the X server: keys in, HUD windows and their pixels out ----

class XWatch {
public:
    bool start()
    {
        c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c))
            return false;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        root = screen->root;
        auto *damage = xcb_get_extension_data(c, &xcb_damage_id);
        if (!damage || !damage->present)
            return false;
        m_damageNotify = damage->first_event + XCB_DAMAGE_NOTIFY;
        std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
        const uint32_t events[] = {XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, events);
        const uint32_t background[] = {desktopPixel};
        xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXEL, background);
        xcb_clear_area(c, 0, root, 0, 0, 0, 0);
        watchExistingWindows();
        xcb_key_symbols_t *syms = xcb_key_symbols_alloc(c);
        for (uint32_t sym : {raiseVolume, lowerVolume}) {
            xcb_keycode_t *codes = xcb_key_symbols_get_keycode(syms, sym);
            m_keycodes[sym] = codes ? codes[0] : 0;
            std::free(codes);
        }
        xcb_key_symbols_free(syms);
        sync();
        return m_keycodes[raiseVolume] && m_keycodes[lowerVolume];
    }
    ~XWatch()
    {
        if (c)
            xcb_disconnect(c);
    }

    void key(uint32_t keysym, bool press)
    {
        xcb_test_fake_input(c, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, m_keycodes[keysym], XCB_CURRENT_TIME, XCB_NONE,
                            0, 0, 0);
        xcb_flush(c);
    }
    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    // What the HUD windows did since the last reset.
    struct Seen {
        std::optional<Clock::time_point> mapped, content;
        int damages = 0;
        // Frames read since the first content, and their dark pixels.
        int frames = 0, firstDark = 0, mostDark = 0;
    };
    void reset() { seen = {}; }
    bool hudShown() const { return !m_mapped.empty(); }

    // Handles the events that came, waiting at most timeout for the first.
    void pump(std::chrono::milliseconds timeout)
    {
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&p, 1, int(timeout.count()));
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            handle(e, Clock::now());
            std::free(e);
        }
    }

    Seen seen;
    xcb_connection_t *c = nullptr;
    xcb_window_t root = XCB_NONE;

private:
    struct Window {
        int x = 0, y = 0, width = 0, height = 0;
        xcb_damage_damage_t damage = XCB_NONE;
    };

    void watchExistingWindows()
    {
        auto *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        if (!tree)
            return;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            auto *attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
            if (attrs && attrs->override_redirect)
                watch(children[i]);
            std::free(attrs);
        }
        std::free(tree);
    }
    Window &watch(xcb_window_t w)
    {
        Window &win = m_windows[w];
        if (win.damage == XCB_NONE) {
            win.damage = xcb_generate_id(c);
            xcb_damage_create(c, win.damage, w, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        }
        if (auto *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr)) {
            win.x = g->x, win.y = g->y, win.width = g->width, win.height = g->height;
            std::free(g);
        }
        return win;
    }

    void handle(xcb_generic_event_t *e, Clock::time_point at)
    {
        const uint8_t type = e->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY) {
            auto *map = reinterpret_cast<xcb_map_notify_event_t *>(e);
            if (!map->override_redirect)
                return;
            watch(map->window);
            m_mapped.insert(map->window);
            if (!seen.mapped)
                seen.mapped = at;
            checkContent(map->window, at);
        } else if (type == XCB_UNMAP_NOTIFY) {
            m_mapped.erase(reinterpret_cast<xcb_unmap_notify_event_t *>(e)->window);
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            auto *conf = reinterpret_cast<xcb_configure_notify_event_t *>(e);
            if (auto it = m_windows.find(conf->window); it != m_windows.end()) {
                it->second.x = conf->x, it->second.y = conf->y;
                it->second.width = conf->width, it->second.height = conf->height;
            }
        } else if (type == XCB_DESTROY_NOTIFY) {
            m_windows.erase(reinterpret_cast<xcb_destroy_notify_event_t *>(e)->window);
        } else if (type == m_damageNotify) {
            auto *damage = reinterpret_cast<xcb_damage_notify_event_t *>(e);
            xcb_damage_subtract(c, damage->damage, XCB_NONE, XCB_NONE);
            if (!m_mapped.count(damage->drawable))
                return;
            ++seen.damages;
            checkContent(damage->drawable, at);
        }
    }

    // A frame of the window as the screen shows it: how many of its pixels
    // a person sees as different from the desktop, and how many of those are
    // dark (the desktop is not).
    struct Frame {
        int visible = 0, dark = 0;
    };
    std::optional<Frame> readFrame(xcb_window_t w)
    {
        const Window &win = m_windows[w];
        if (win.width <= 0 || win.height <= 0)
            return std::nullopt;
        auto *image = xcb_get_image_reply(c,
                                          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(win.x),
                                                        int16_t(win.y), uint16_t(win.width), uint16_t(win.height), ~0u),
                                          nullptr);
        if (!image)
            return std::nullopt;
        const auto *pixels = reinterpret_cast<const uint32_t *>(xcb_get_image_data(image));
        const int count = xcb_get_image_data_length(image) / 4;
        Frame frame;
        auto channel = [](uint32_t p, int shift) { return int((p >> shift) & 0xff); };
        for (int i = 0; i < count; ++i) {
            const uint32_t p = pixels[i];
            int most = 0;
            for (int shift : {0, 8, 16})
                most = std::max(most, std::abs(channel(p, shift) - channel(desktopPixel, shift)));
            if (most < visibleLevels)
                continue;
            ++frame.visible;
            frame.dark += std::max({channel(p, 0), channel(p, 8), channel(p, 16)}) < darkLevel;
        }
        std::free(image);
        return frame;
    }

    // Content: the first frame that shows the HUD to a person, some pixels
    // of it visibly unlike the desktop. A frame that only touches the
    // window (its pixels the desktop's to within a few levels, or its X
    // padding byte alone) is not content. Every frame's dark pixels are
    // counted, the first one's and the most any frame had.
    void checkContent(xcb_window_t w, Clock::time_point at)
    {
        if (seen.content && seen.frames >= darkFramesChecked)
            return;
        const std::optional<Frame> frame = readFrame(w);
        if (!frame)
            return;
        if (!seen.content) {
            if (frame->visible < visiblePixels)
                return;
            seen.content = at;
            seen.firstDark = frame->dark;
        }
        ++seen.frames;
        seen.mostDark = std::max(seen.mostDark, frame->dark);
    }

public:
    // The dark pixels of the HUD windows as they are now.
    int darkNow()
    {
        int dark = 0;
        for (xcb_window_t w : m_mapped)
            if (const auto frame = readFrame(w))
                dark += frame->dark;
        return dark;
    }

private:
    // A change of a channel by this many levels (of 255) shows on the
    // desktop's blue-grey; a frame shows the HUD once this many pixels do.
    static constexpr int visibleLevels = 24, visiblePixels = 50;
    // Darker than this in every channel: a dark pixel.
    static constexpr int darkLevel = 20;
    // The frames after the first content whose dark pixels are counted.
    static constexpr int darkFramesChecked = 30;

    uint8_t m_damageNotify = 0;
    std::map<uint32_t, xcb_keycode_t> m_keycodes;
    std::map<xcb_window_t, Window> m_windows;
    std::set<xcb_window_t> m_mapped;
};

// ---- the measurements ----

class Harness {
public:
    // A process measured alongside the app, under a name of its own.
    struct Named {
        std::string name;
        Process process;
    };

    Harness(std::string name, Process app, bool hud, std::vector<Named> also = {})
        : m_name(std::move(name)), m_app(app), m_hud(hud), m_also(std::move(also))
    {}

    bool start()
    {
        if (!m_x.start()) {
            std::fprintf(stderr, "hud-road: no X server with XTest and Damage (DISPLAY)\n");
            return false;
        }
        if (!m_pulse.start()) {
            std::fprintf(stderr, "hud-road: no sound server reachable (PULSE_SERVER)\n");
            return false;
        }
        return true;
    }

    void print(const char *metric, double value) const { print(m_name, metric, value); }
    static void print(const std::string &name, const char *metric, double value)
    {
        std::printf("%s\t%s\t%.3f\n", name.c_str(), metric, value);
        std::fflush(stdout);
    }

    // Waits until pred holds, handling X events meanwhile.
    bool waitUntil(const std::function<bool()> &pred, std::chrono::milliseconds timeout)
    {
        const auto end = Clock::now() + timeout;
        while (!pred()) {
            if (Clock::now() > end)
                return false;
            m_x.pump(1ms);
        }
        return true;
    }
    void idle(std::chrono::milliseconds time)
    {
        waitUntil([] { return false; }, time);
    }

    // Until the HUD is gone and nothing has changed for a while.
    void settle()
    {
        waitUntil([&] { return !m_x.hudShown(); }, 10s);
        idle(150ms);
        m_pulse.takeChanges();
        m_x.reset();
    }

    void resetVolume()
    {
        m_pulse.setVolume(0.5);
        idle(200ms);
        settle();
    }

    // One press and its release, at the HUD hidden: the times from the key
    // to the first volume change, the window mapping and the first content.
    struct PressTimes {
        std::optional<double> volume, mapped, content;
        // Dark pixels beyond those of the HUD at rest: in the first frame
        // of content, and the most in a frame of the show.
        std::optional<int> firstDark, mostDark;
    };
    PressTimes press(uint32_t keysym)
    {
        settle();
        const auto t0 = Clock::now();
        m_x.key(keysym, true);
        std::vector<Clock::time_point> changes;
        waitUntil(
            [&] {
                auto more = m_pulse.takeChanges();
                changes.insert(changes.end(), more.begin(), more.end());
                return !changes.empty() && (!m_hud || m_x.seen.content);
            },
            3s);
        m_x.key(keysym, false);
        PressTimes out;
        if (m_hud && m_x.seen.content) {
            // The show is over by then; the HUD rests.
            waitUntil([&] { return Clock::now() - t0 > restsAfter; }, restsAfter);
            const int rest = m_x.darkNow();
            out.firstDark = std::max(0, m_x.seen.firstDark - rest);
            out.mostDark = std::max(0, m_x.seen.mostDark - rest);
        }
        if (!changes.empty())
            out.volume = ms(changes.front() - t0);
        if (m_x.seen.mapped)
            out.mapped = ms(*m_x.seen.mapped - t0);
        if (m_x.seen.content)
            out.content = ms(*m_x.seen.content - t0);
        return out;
    }

    void run(int presses)
    {
        resetVolume();
        const double before = m_app.wakeUps();
        idle(5000ms);
        print("idle_wakeups_per_s", (m_app.wakeUps() - before) / 5.0);
        print("rss_idle_kb", m_app.rssKb());

        // The first press, unmeasured: what it brings up is there for the rest.
        const PressTimes first = press(raiseVolume);
        settle();
        print("rss_first_press_kb", m_app.rssKb());
        if (!first.volume) {
            print("takes_keys", 0);
            return;
        }
        print("takes_keys", 1);
        press(lowerVolume);

        latency(presses);
        cpuPerChanges(100);
        heldKey(2000ms);
        burst(1000);
        print("rss_after_1000_presses_kb", m_app.rssKb());
    }

    // Nothing touched for the whole window: each wake-up is the process's
    // own doing (a timer, a poll). Then memory, a thousand presses, memory
    // again, and whether it goes back to sleep after them.
    void runIdle(std::chrono::seconds window)
    {
        std::vector<Named> all{{m_name, m_app}};
        all.insert(all.end(), m_also.begin(), m_also.end());
        // Our own connections made above reach the app no more by now.
        idle(2000ms);
        wakeUps(all, window, "idle_wakeups_per_min");
        for (const Named &p : all) {
            print(p.name, "rss_after_start_kb", p.process.rssKb());
            print(p.name, "pss_after_start_kb", p.process.pssKb());
            print(p.name, "private_dirty_after_start_kb", p.process.privateDirtyKb());
        }

        // Half way, so the press has room to raise it.
        resetVolume();
        const PressTimes first = press(raiseVolume);
        print("takes_keys", first.volume ? 1 : 0);
        burst(1000);
        for (const Named &p : all) {
            print(p.name, "rss_after_1000_presses_kb", p.process.rssKb());
            print(p.name, "pss_after_1000_presses_kb", p.process.pssKb());
            print(p.name, "private_dirty_after_1000_presses_kb", p.process.privateDirtyKb());
        }
        // The HUD's fade and the tasks after it end first.
        idle(5000ms);
        wakeUps(all, window, "idle_wakeups_per_min_after_presses");
        for (const Named &p : all)
            print(p.name, "alive_at_end", p.process.alive() ? 1 : 0);
    }

private:
    // Per minute over the window; the threads that woke are named on
    // stderr, where to look for the cause.
    void wakeUps(const std::vector<Named> &all, std::chrono::seconds window, const char *metric)
    {
        std::vector<std::map<std::string, double>> before;
        for (const Named &p : all)
            before.push_back(p.process.threadWakeUps());
        const auto t0 = Clock::now();
        idle(window);
        const double minutes = ms(Clock::now() - t0) / 60000;
        for (size_t i = 0; i < all.size(); ++i) {
            double sum = 0;
            for (const auto &[thread, switches] : all[i].process.threadWakeUps()) {
                const auto was = before[i].find(thread);
                const double woke = switches - (was == before[i].end() ? 0 : was->second);
                sum += woke;
                if (woke > 0)
                    std::fprintf(stderr, "hud-road: %s: thread %s woke %.0f times\n", all[i].name.c_str(),
                                 thread.c_str(), woke);
            }
            print(all[i].name, metric, sum / minutes);
        }
    }

    static constexpr auto restsAfter = 700ms;

    void latency(int presses)
    {
        resetVolume();
        std::vector<double> volume, mapped, content;
        int firstDark = 0, mostDark = 0;
        const double cpu0 = m_app.cpuMs();
        for (int i = 0; i < presses; ++i) {
            const PressTimes t = press(i % 2 ? lowerVolume : raiseVolume);
            if (t.volume)
                volume.push_back(*t.volume);
            if (t.mapped)
                mapped.push_back(*t.mapped);
            if (t.content)
                content.push_back(*t.content);
            firstDark = std::max(firstDark, t.firstDark.value_or(0));
            mostDark = std::max(mostDark, t.mostDark.value_or(0));
        }
        settle();
        print("presses", presses);
        print("key_to_volume_median_ms", percentile(volume, 0.5));
        print("key_to_volume_p99_ms", percentile(volume, 0.99));
        print("volume_changes_seen", double(volume.size()));
        if (m_hud) {
            print("key_to_map_median_ms", percentile(mapped, 0.5));
            print("key_to_map_p99_ms", percentile(mapped, 0.99));
            print("key_to_content_median_ms", percentile(content, 0.5));
            print("key_to_content_p99_ms", percentile(content, 0.99));
            print("first_frame_dark_px_beyond_rest_max", firstDark);
            print("show_frames_dark_px_beyond_rest_max", mostDark);
        }
        // A press from hidden to hidden again: the show and hide transitions.
        print("cpu_per_press_shown_and_hidden_ms", (m_app.cpuMs() - cpu0) / presses);
    }

public:
    // Processor time per show and hide: presses from hidden, each waited
    // out until the HUD is gone again.
    void showsAndHides(int shows)
    {
        resetVolume();
        press(raiseVolume); // what the first brings up stays
        settle();
        const double cpu0 = m_app.cpuMs();
        std::vector<double> content;
        for (int i = 0; i < shows; ++i)
            if (const PressTimes t = press(i % 2 ? lowerVolume : raiseVolume); t.content)
                content.push_back(*t.content);
        settle();
        print("shows", shows);
        print("cpu_per_show_and_hide_ms", (m_app.cpuMs() - cpu0) / shows);
        if (m_hud)
            print("key_to_content_median_ms", percentile(content, 0.5));
    }

private:
    // Presses ten a second, up and down by turns: the HUD stays up
    // throughout, then goes.
    void cpuPerChanges(int changes)
    {
        resetVolume();
        const double cpu0 = m_app.cpuMs();
        for (int i = 0; i < changes; ++i) {
            const uint32_t key = i % 2 ? lowerVolume : raiseVolume;
            m_x.key(key, true);
            idle(20ms);
            m_x.key(key, false);
            idle(80ms);
        }
        settle();
        print("cpu_per_100_changes_ms", (m_app.cpuMs() - cpu0) * 100.0 / changes);
    }

    // A key held down at 100 Hz of repeats; the HUD's frames counted by the
    // damage they leave on its window.
    void heldKey(std::chrono::milliseconds hold)
    {
        resetVolume();
        m_pulse.setVolume(0.2);
        idle(100ms);
        const double cpu0 = m_app.cpuMs();
        const auto t0 = Clock::now();
        int repeats = 0;
        while (Clock::now() - t0 < hold) {
            m_x.key(raiseVolume, true); // a press while down: a repeat
            ++repeats;
            idle(10ms);
        }
        const double seconds = ms(Clock::now() - t0) / 1000;
        const double cpu = m_app.cpuMs() - cpu0;
        const int damages = m_x.seen.damages;
        m_x.key(raiseVolume, false);
        settle();
        print("held_key_cpu_percent", cpu / 10.0 / seconds);
        print("held_key_repeats_per_s", repeats / seconds);
        if (m_hud)
            print("held_key_frames_per_s", damages / seconds);
    }

    // A thousand presses as fast as XTest takes them, four up, four down, so
    // the volume ends where it began.
    void burst(int presses)
    {
        resetVolume();
        const double start = m_pulse.volume();
        const auto t0 = Clock::now();
        for (int i = 0; i < presses; ++i) {
            const uint32_t key = (i / 4) % 2 ? lowerVolume : raiseVolume;
            m_x.key(key, true);
            m_x.key(key, false);
            if (i % 50 == 49)
                m_x.sync();
        }
        m_x.sync();
        Clock::time_point last = Clock::now();
        waitUntil(
            [&] {
                if (!m_pulse.takeChanges().empty())
                    last = Clock::now();
                return Clock::now() - last > 1s;
            },
            60s);
        print("burst_1000_settled_ms", ms(last - t0));
        print("burst_1000_volume_off_by_percent", std::abs(m_pulse.volume() - start) * 100);
        settle();
    }

    std::string m_name;
    Process m_app;
    bool m_hud;
    std::vector<Named> m_also;
    XWatch m_x;
    PulseWatch m_pulse;
};

// ---- the side-by-side table ----

int table(const std::vector<std::string> &files)
{
    std::vector<std::string> names;
    // metric → name → the value of each run that has it
    std::map<std::string, std::map<std::string, std::vector<double>>> values;
    std::vector<std::string> metrics;
    for (const auto &file : files) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string name, metric, value;
            if (!std::getline(fields, name, '\t') || !std::getline(fields, metric, '\t') || !std::getline(fields, value))
                continue;
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
            if (std::find(metrics.begin(), metrics.end(), metric) == metrics.end())
                metrics.push_back(metric);
            const double v = std::atof(value.c_str());
            if (!std::isnan(v))
                values[metric][name].push_back(v);
        }
    }
    std::printf("| metric |");
    for (const auto &n : names)
        std::printf(" %s |", n.c_str());
    std::printf("\n|---|");
    for (size_t i = 0; i < names.size(); ++i)
        std::printf("---|");
    std::printf("\n");
    for (const auto &m : metrics) {
        std::printf("| %s |", m.c_str());
        for (const auto &n : names) {
            auto it = values[m].find(n);
            if (it == values[m].end() || it->second.empty()) {
                std::printf(" — |");
                continue;
            }
            // Several runs: the range they span.
            const auto [low, high] = std::minmax_element(it->second.begin(), it->second.end());
            if (std::abs(*high - *low) < 0.05)
                std::printf(" %.1f |", *low);
            else
                std::printf(" %.1f–%.1f |", *low, *high);
        }
        std::printf("\n");
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::string name = "app";
    Process app;
    bool hud = false;
    int presses = 200;
    int idleSeconds = 0;
    int shows = 0;
    std::vector<Harness::Named> also;
    auto usage = [&] {
        std::fprintf(
            stderr,
            "usage: %s --name NAME --pid PID [--hud] [--presses N | --shows N | --idle SECONDS [--also NAME=PID]...]"
            " | --table FILE...\n",
            argv[0]);
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--table")
            return table(std::vector<std::string>(argv + i + 1, argv + argc));
        if (arg == "--name")
            name = next();
        else if (arg == "--pid")
            app.pid = pid_t(std::atoi(next().c_str()));
        else if (arg == "--hud")
            hud = true;
        else if (arg == "--presses")
            presses = std::max(1, std::atoi(next().c_str()));
        else if (arg == "--shows")
            shows = std::max(1, std::atoi(next().c_str()));
        else if (arg == "--idle")
            idleSeconds = std::max(1, std::atoi(next().c_str()));
        else if (arg == "--also") {
            const std::string named = next();
            const auto eq = named.find('=');
            if (eq == std::string::npos)
                return usage();
            also.push_back({named.substr(0, eq), {pid_t(std::atoi(named.c_str() + eq + 1))}});
        } else
            return usage();
    }
    for (const auto &p : also)
        if (p.process.pid <= 0 || !p.process.alive()) {
            std::fprintf(stderr, "hud-road: no process %d (%s) to measure\n", int(p.process.pid), p.name.c_str());
            return 2;
        }
    if (app.pid <= 0 || !app.alive()) {
        std::fprintf(stderr, "hud-road: no process %d to measure\n", int(app.pid));
        return 2;
    }
    Harness harness(name, app, hud, also);
    if (!harness.start())
        return 1;
    if (idleSeconds)
        harness.runIdle(std::chrono::seconds(idleSeconds));
    else if (shows)
        harness.showsAndHides(shows);
    else
        harness.run(presses);
    return 0;
}
