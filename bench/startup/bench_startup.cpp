// Start-up benchmark. For each program: start it, wait until its main window
// is mapped and its picture has settled (unchanged for a quiet spell, which is
// when the program has finished its start-up drawing and waits for events),
// then end it. Two times are taken from just before the process starts: to
// the window's map, and to the last change of the window's picture. Runs are
// alternated between the programs and the medians of the first program
// compared with each of the others.
//
// Usage: bench_startup RUNS -- PROGRAM [ARGS...] -- [goal=RATIO] PROGRAM [ARGS...] ...
// A goal=RATIO before a yardstick program is the most the first program's
// times may be as a share of that program's. Needs an X display without
// other clients mapping windows.
// VISTREL_BENCH_TRACE=1 prints when each window mapped and every change of its
// picture.

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr auto Quiet = std::chrono::milliseconds(400); // unchanged this long = settled
constexpr auto GiveUp = std::chrono::seconds(30);
constexpr auto PollEvery = std::chrono::milliseconds(2);

struct Program {
    std::vector<std::string> argv;
    double goal = 0;                  // at most this ratio for the first program, 0: none
    std::vector<double> mapTimes;     // ms
    std::vector<double> settledTimes; // ms
};

struct Times {
    double map = 0;
    double settled = 0;
};

class Display {
public:
    Display() {
        m_conn = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_conn)) {
            std::fprintf(stderr, "cannot open the X display\n");
            std::exit(2);
        }
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_conn);
    }
    ~Display() { xcb_disconnect(m_conn); }

    void drain() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn))
            std::free(e);
    }

    // The next top-level window that maps (menus and tooltips do not count).
    std::optional<xcb_window_t> waitForMap(Clock::time_point deadline) {
        while (Clock::now() < deadline) {
            xcb_generic_event_t* e = xcb_poll_for_event(m_conn);
            if (!e) {
                std::this_thread::sleep_for(PollEvery);
                continue;
            }
            std::optional<xcb_window_t> found;
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
                if (!map->override_redirect)
                    found = map->window;
            }
            std::free(e);
            if (found)
                return found;
        }
        return std::nullopt;
    }

    // The window's picture as bytes; empty when it cannot be read.
    std::string picture(xcb_window_t window) {
        auto* geo = xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, window), nullptr);
        if (!geo)
            return {};
        const uint16_t w = geo->width, h = geo->height;
        std::free(geo);
        auto* img = xcb_get_image_reply(
            m_conn, xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, w, h, ~0u),
            nullptr);
        if (!img)
            return {};
        std::string bytes(reinterpret_cast<const char*>(xcb_get_image_data(img)),
                          size_t(xcb_get_image_data_length(img)));
        std::free(img);
        return bytes;
    }

private:
    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = 0;
};

std::optional<Times> runOnce(Display& x, const Program& program) {
    x.drain();
    std::vector<char*> argv;
    for (const std::string& a : program.argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The programs' own messages would only mix with the results.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);

    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
        std::fprintf(stderr, "%s: %s\n", argv[0], std::strerror(spawned));
        return std::nullopt;
    }
    const Clock::time_point deadline = start + GiveUp;
    std::optional<Times> result;
    if (const std::optional<xcb_window_t> window = x.waitForMap(deadline)) {
        const double mapped = Ms(Clock::now() - start).count();
        if (std::getenv("VISTREL_BENCH_TRACE"))
            std::fprintf(stderr, "%s: mapped at %.1f ms\n", argv[0], mapped);
        std::string last = x.picture(*window);
        Clock::time_point changed = Clock::now();
        while (Clock::now() < deadline) {
            std::this_thread::sleep_for(PollEvery);
            std::string now = x.picture(*window);
            const Clock::time_point at = Clock::now();
            if (now != last) {
                last = std::move(now);
                changed = at;
                if (std::getenv("VISTREL_BENCH_TRACE"))
                    std::fprintf(stderr, "%s: picture changed at %.1f ms\n", argv[0],
                                 Ms(changed - start).count());
            } else if (at - changed >= Quiet) {
                result = Times{mapped, Ms(changed - start).count()};
                break;
            }
        }
    }
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return result;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string name(const Program& p) {
    std::string n = p.argv.front();
    const size_t slash = n.rfind('/');
    return slash == std::string::npos ? n : n.substr(slash + 1);
}
void report(const char* what, const std::vector<Program>& programs,
            std::vector<double> Program::*times) {
    std::printf("%s:\n", what);
    for (const Program& p : programs) {
        const std::vector<double>& t = p.*times;
        std::printf("  %-12s median %8.1f ms  (min %.1f, max %.1f, %zu runs)\n", name(p).c_str(),
                    median(t), *std::min_element(t.begin(), t.end()),
                    *std::max_element(t.begin(), t.end()), t.size());
    }
    const double first = median(programs[0].*times);
    for (size_t i = 1; i < programs.size(); ++i) {
        const Program& p = programs[i];
        const double ratio = first / median(p.*times);
        std::printf("  ratio %s/%s: %.2f", name(programs[0]).c_str(), name(p).c_str(), ratio);
        if (p.goal > 0)
            std::printf(" (goal: at most %.2f, %s)", p.goal, ratio <= p.goal ? "met" : "missed");
        std::printf("\n");
    }
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: %s RUNS -- PROGRAM [ARGS...] -- [goal=RATIO] PROGRAM [ARGS...] ...\n",
                     argv[0]);
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    std::vector<Program> programs;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            programs.emplace_back();
        else if (!programs.empty() && programs.back().argv.empty() &&
                 std::strncmp(argv[i], "goal=", 5) == 0)
            programs.back().goal = std::atof(argv[i] + 5);
        else if (!programs.empty())
            programs.back().argv.emplace_back(argv[i]);
    }
    if (programs.size() < 2 || std::any_of(programs.begin(), programs.end(),
                                           [](const Program& p) { return p.argv.empty(); })) {
        std::fprintf(stderr, "give at least two programs, each after --\n");
        return 2;
    }

    Display x;
    // One unmeasured start each to warm the file cache.
    for (Program& p : programs)
        runOnce(x, p);
    for (int r = 0; r < runs; ++r) {
        for (Program& p : programs) {
            if (const std::optional<Times> t = runOnce(x, p)) {
                p.mapTimes.push_back(t->map);
                p.settledTimes.push_back(t->settled);
            } else {
                std::fprintf(stderr, "%s: no settled window within %lld s\n", name(p).c_str(),
                             static_cast<long long>(GiveUp.count()));
            }
        }
    }

    for (const Program& p : programs) {
        if (p.mapTimes.empty()) {
            std::printf("%s: no successful run\n", name(p).c_str());
            return 1;
        }
    }
    report("to the window's map", programs, &Program::mapTimes);
    report("to the settled picture", programs, &Program::settledTimes);
    return 0;
}
