// The real program in a window under Xvfb:
// - wall time from the start of the process to its window on the X server
//   and to the first frame showing the game's screen (goal: under 100 ms);
// - CPU time the program uses per second of play in level 1 with an idle
//   player (goal: under 5 % of one core), the X server's own share beside
//   it. (Under Xvfb the picture goes into the window's own pixels, without
//   a renderer: OpenGL there would be a software rasteriser.)
// - key to screen: from an arrow key pressed through XTest to the first
//   picture on the window that shows the ship moved (goal: median under
//   17 ms, p99 under 25 ms, one 60 Hz refresh).
// All skip when Xvfb is not installed.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../tests/support/process.h"
#include "../tests/support/timings.h"
#include "../tests/support/xvfb.h"
#include "host/script.h"
#include "window_support.h"

// Last: Xlib's macros (None, Bool, Status ...) would clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using benchsupport::cpuSeconds;
using benchsupport::gameEnvironment;
using benchsupport::scratch;

// From the start of a program to its window mapped on the X server, and to
// the first picture on it that is not black, in milliseconds; none when no
// picture came within ten seconds.
struct StartTimes {
    double mapped = 0;
    double drawn = 0;
};
std::optional<StartTimes> startTimes(Display* display, const std::vector<std::string>& argv,
                                     const std::vector<std::string>& environment,
                                     const fs::path& dir) {
    XSync(display, True);  // forget the last run's events
    const auto start = Clock::now();
    testsupport::Child program(argv, environment, dir);
    std::optional<Clock::duration> mapped, drawn;
    Window window = 0;
    while (!drawn && Clock::now() - start < 10s) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify) {
                if (!mapped) mapped = Clock::now() - start;
                window = event.xmap.window;
            } else if (event.type == DestroyNotify && event.xdestroywindow.window == window) {
                window = 0;
            }
        }
        if (window != 0) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display, window, &a) && a.map_state == IsViewable) {
                if (XImage* image =
                        XGetImage(display, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap)) {
                    for (int y = 0; y < a.height && !drawn; y += 2)
                        for (int x = 0; x < a.width; ++x)
                            if ((XGetPixel(image, x, y) & 0xFFFFFF) != 0) {
                                drawn = Clock::now() - start;
                                break;
                            }
                    XDestroyImage(image);
                }
            }
        }
        if (!drawn) std::this_thread::sleep_for(500us);
    }
    program.stop();
    if (!drawn || !mapped) return std::nullopt;
    return StartTimes{std::chrono::duration<double, std::milli>(*mapped).count(),
                      std::chrono::duration<double, std::milli>(*drawn).count()};
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Whether a PNG the program saved shows anything but black.
bool pngShowsSomething(const fs::path& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_GRAY;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) return false;
    return std::any_of(pixels.begin(), pixels.end(), [](unsigned char v) { return v != 0; });
}

// The machine time of the program's first picture that is not black, to a
// millisecond: what the period machine draws before anything shows. Found
// headless, from snapshots.
double machineFirstPictureMs(const std::vector<std::string>& options, const fs::path& dir) {
    const auto shows = [&](int ms) {
        const fs::path shot = dir / "first.png";
        fs::remove(shot);
        std::string command = std::string("'") + MARLOVEX_BINARY + "' --headless --no-config";
        for (const std::string& o : options) command += " " + o;
        command += " --until " + std::to_string(ms) + " --snapshot " + std::to_string(ms) + ":'" +
                   shot.string() + "' >/dev/null 2>&1";
        return std::system(command.c_str()) == 0 && pngShowsSomething(shot);
    };
    int low = 0, high = 2000;  // black at low, something at high
    if (!shows(high)) return 0;
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (shows(mid) ? high : low) = mid;
    }
    return high;
}

// Start to window, and start to the first frame with the game's picture on
// it (the title's first stars, or with --skip-opening the play screen;
// before them the window may show black), each beside the floor program's
// in the same run. The period machine draws for some 100 ms (the title) or
// 250 ms (the play screen) before the first picture that is not black,
// which is the game; what the window adds is the rest, set against the
// floor's own start to its first picture.
void BM_WindowStartToFirstFrame(benchmark::State& state, std::vector<std::string> options) {
    testsupport::Xvfb x;
    const std::optional<std::string> name = x.start();
    if (!name) {
        state.SkipWithError("Xvfb is not installed or did not start");
        return;
    }
    Display* display = XOpenDisplay(name->c_str());
    if (display == nullptr) {
        state.SkipWithError("cannot open the Xvfb display");
        return;
    }
    // SDL may map and destroy a window of its own before the game's: a
    // request about a window that is gone is no reason to stop.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    const fs::path dir = scratch("marlovex_window_bench_");
    const double machineMs = machineFirstPictureMs(options, dir);
    const std::vector<std::string> environment = gameEnvironment(*name, dir);
    std::vector<std::string> argv = {MARLOVEX_BINARY, "--no-config", "--scale", "1"};
    argv.insert(argv.end(), options.begin(), options.end());
    std::vector<double> mappedMs, drawnMs, floorMappedMs, floorDrawnMs, mappedOver, ownOver;
    for (auto _ : state) {
        // The floor first and the game after it, in turn, so that both meet
        // the machine as it is.
        const std::optional<StartTimes> floor =
            startTimes(display, {MARLOVEX_FLOOR, "--changes", "30"}, environment, dir);
        const std::optional<StartTimes> game = startTimes(display, argv, environment, dir);
        if (!game || !floor) {
            state.SkipWithError("a window showed no picture within ten seconds");
            break;
        }
        state.SetIterationTime(game->drawn / 1000);
        mappedMs.push_back(game->mapped);
        drawnMs.push_back(game->drawn);
        floorMappedMs.push_back(floor->mapped);
        floorDrawnMs.push_back(floor->drawn);
        mappedOver.push_back(game->mapped - floor->mapped);
        ownOver.push_back(game->drawn - machineMs - floor->drawn);
    }
    XCloseDisplay(display);
    fs::remove_all(dir);
    // Start-up times on a shared machine have a long tail: medians, and the
    // best first frame beside them.
    if (!drawnMs.empty()) {
        state.counters["window_mapped_median_ms"] = median(mappedMs);
        state.counters["first_frame_median_ms"] = median(drawnMs);
        state.counters["first_frame_best_ms"] = *std::min_element(drawnMs.begin(), drawnMs.end());
        state.counters["floor_mapped_median_ms"] = median(floorMappedMs);
        state.counters["floor_first_frame_median_ms"] = median(floorDrawnMs);
        state.counters["machine_first_picture_ms"] = machineMs;
        // Goals: mapped within 10 ms of the floor; the first frame at most
        // the machine's own time plus the floor's first frame (0 or less).
        state.counters["mapped_after_floor_median_ms"] = median(mappedOver);
        state.counters["first_frame_beyond_machine_and_floor_median_ms"] = median(ownOver);
    }
}
BENCHMARK_CAPTURE(BM_WindowStartToFirstFrame, with_sound, std::vector<std::string>{})
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowStartToFirstFrame, muted, std::vector<std::string>{"--mute"})
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowStartToFirstFrame, skip_opening,
                  std::vector<std::string>{"--skip-opening"})
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Level 1, nobody at the keys: the key script sits through the opening (to
// about 50 s of machine time, which in a window is real time) and presses
// nothing after it; measured over ten seconds once the level box has gone.
void BM_WindowIdleLevelOne(benchmark::State& state) {
    testsupport::Xvfb x;
    const std::optional<std::string> display = x.start();
    if (!display) {
        state.SkipWithError("Xvfb is not installed or did not start");
        return;
    }
    const fs::path dir = scratch("marlovex_window_idle_");
    std::ofstream(dir / "keys.txt") << testsupport::kOpeningKeyMs << " tap Space\n";
    const std::vector<std::string> environment = gameEnvironment(*display, dir);
    // The level box stands 7 s after the first level start.
    constexpr double kFrom = testsupport::kFirstLevelStart + 8, kSeconds = 10;
    for (auto _ : state) {
        const auto start = Clock::now();
        testsupport::Child game({MARLOVEX_BINARY, "--no-config", "--scale", "1", "--seed", "7",
                                 "--script", (dir / "keys.txt").string()},
                                environment, dir);
        std::this_thread::sleep_until(start + std::chrono::duration<double>(kFrom));
        const double game0 = cpuSeconds(game.pid()), main0 = cpuSeconds(game.pid(), game.pid()),
                     server0 = cpuSeconds(x.pid());
        std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
        const double game1 = cpuSeconds(game.pid()), main1 = cpuSeconds(game.pid(), game.pid()),
                     server1 = cpuSeconds(x.pid());
        game.stop();
        state.SetIterationTime(kSeconds);
        state.counters["game_cpu_percent"] = 100 * (game1 - game0) / kSeconds;
        // The game's own thread: the machine, the frames it hands to SDL.
        state.counters["main_thread_cpu_percent"] = 100 * (main1 - main0) / kSeconds;
        state.counters["xvfb_cpu_percent"] = 100 * (server1 - server0) / kSeconds;
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_WindowIdleLevelOne)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The game's window on the display, once it is mapped.
Window gameWindow(Display* display) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) == 0) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        XWindowAttributes a;
        if (XFetchName(display, children[i], &name) && name != nullptr) {
            if (std::string(name).starts_with("MARLOVEX") &&
                XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

// Where the player's ship stands: the mean row of its grey hull pixels in a
// strip across its middle (x 100 to 130 of the 640 x 480 screen, shown at
// scale 1), or none when the strip has no hull (an explosion, a text page).
std::optional<double> shipRow(Display* display, Window window) {
    constexpr int kLeft = 100, kWidth = 31, kHeight = 420;
    XImage* image = XGetImage(display, window, kLeft, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    double sum = 0;
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if ((XGetPixel(image, x, y) & 0xFFFFFF) == 0xAAAAAA) {
                sum += y;
                ++n;
            }
    XDestroyImage(image);
    if (n < 8) return std::nullopt;
    return sum / n;
}

// Where the ship stands in machine time `at` of a headless replay of the
// window's key record (the same run to the same point), or none.
std::optional<double> replayedShipY(const fs::path& dir, const std::string& replay,
                                    host::Nanos at) {
    const std::string command = "cd '" + dir.string() + "' && '" MARLOVEX_BINARY "' " + replay +
                                " --script record.txt --until " + host::formatMilliseconds(at) +
                                " --dump-state replay.json >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    std::ifstream in(dir / "replay.json");
    const std::string json((std::istreambuf_iterator<char>(in)), {});
    const std::size_t field = json.find("\"playerY\": ");
    if (field == std::string::npos) return std::nullopt;
    return std::stod(json.substr(field + 11));
}

// The machine time from a key's arrival at the PC (`at`, from the record) to
// the game's move of the ship (playerY changed), to a quarter millisecond, in
// a headless replay; none when it did not move within `limit` (before the
// next key).
std::optional<double> gameMs(const fs::path& dir, const std::string& replay, host::Nanos at,
                             host::Nanos limit) {
    const std::optional<double> before = replayedShipY(dir, replay, at);
    if (!before) return std::nullopt;
    constexpr host::Nanos kStep = 250'000;
    const host::Nanos kLimit = limit - kStep;
    const auto moved = [&](host::Nanos d) {
        const std::optional<double> y = replayedShipY(dir, replay, at + d);
        return y && *y != *before;
    };
    if (!moved(kLimit)) return std::nullopt;
    host::Nanos low = 0, high = kLimit;  // not moved at low, moved at high
    while (high - low > kStep) {
        const host::Nanos mid = (low + high) / 2;
        (moved(mid) ? high : low) = mid;
    }
    return high / 1e6;
}

// Level 1, the player moving the ship a step up or down every so often: the
// time from each arrow key's press (through XTest, whose event the X server
// stamps as it takes it) to the first picture on the window with the ship in
// its new place. The window is looked at every 0.2 ms, which is what the
// figures carry on top. Part of that time is the game's own: a key waits for
// the enemy's turn or attack that runs when it comes (as on the old PC). A
// headless replay of the window's key record tells, for each press, the
// machine time from the key's arrival to the game's move; the rest is the
// window's own part (taking the key, showing the picture), which the
// window_* figures give. A move not seen within half a second (the ship
// being lost meanwhile) is left out and counted.
void BM_WindowKeyToScreen(benchmark::State& state) {
    testsupport::Xvfb x;
    const std::optional<std::string> name = x.start();
    if (!name) {
        state.SkipWithError("Xvfb is not installed or did not start");
        return;
    }
    Display* display = XOpenDisplay(name->c_str());
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (display == nullptr ||
        !XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        state.SkipWithError("no XTest on the Xvfb display");
        return;
    }
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const fs::path dir = scratch("marlovex_window_latency_");
    std::ofstream(dir / "keys.txt") << testsupport::kOpeningKeyMs << " tap Space\n";
    const KeyCode left = XKeysymToKeycode(display, 0xFF51),
                  right = XKeysymToKeycode(display, 0xFF53);
    std::vector<std::optional<double>> presses;  // key to screen; none: not seen
    for (auto _ : state) {
        const auto start = Clock::now();
        testsupport::Child game({MARLOVEX_BINARY, "--scale", "1", "--seed", "7", "--mute",
                                 "--script", "keys.txt", "--record", "record.txt"},
                                gameEnvironment(*name, dir), dir);
        // Once the first level box has gone.
        std::this_thread::sleep_until(
            start + std::chrono::duration<double>(testsupport::kFirstLevelStart + 8));
        const Window window = gameWindow(display);
        if (window == 0) {
            state.SkipWithError("no game window");
            break;
        }
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(300ms);
        for (int i = 0; i < 80; ++i) {
            // Down and up again in turn, so that the ship stays in the middle.
            const KeyCode key = i % 4 < 2 ? right : left;
            const std::optional<double> from = shipRow(display, window);
            if (!from) {
                std::this_thread::sleep_for(200ms);
                continue;
            }
            const auto pressed = Clock::now();
            XTestFakeKeyEvent(display, key, True, CurrentTime);
            XFlush(display);
            std::optional<double> seen;
            while (Clock::now() - pressed < 500ms) {
                const std::optional<double> at = shipRow(display, window);
                if (at && std::abs(*at - *from) >= 3) {
                    seen =
                        std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
                    break;
                }
                std::this_thread::sleep_for(200us);
            }
            XTestFakeKeyEvent(display, key, False, CurrentTime);
            XFlush(display);
            presses.push_back(seen);
            // The next press at another point of the window's cycles.
            std::this_thread::sleep_for(std::chrono::microseconds(120'000 + (i * 7919) % 40'000));
        }
        // Stopped as a player's desktop would: the record is put in place on
        // the way out.
        kill(game.pid(), SIGTERM);
        game.exitStatus(5s);
        game.stop();
        state.SetIterationTime(1);
    }
    XCloseDisplay(display);

    // The record: each arrow press as the PC got it, in the order pressed.
    const std::vector<host::KeyEvent> record = host::loadScript((dir / "record.txt").string());
    std::vector<host::Nanos> arrived;
    for (const host::KeyEvent& e : record)
        if (e.down && (host::keyName(e) == "Left" || host::keyName(e) == "Right"))
            arrived.push_back(e.time);
    std::ifstream in(dir / "record.txt");
    const std::string header((std::istreambuf_iterator<char>(in)), {});
    const std::size_t from = header.find("--headless"), to = header.find(" --script");
    std::vector<double> total, window, game;
    int unseen = 0;
    for (std::size_t i = 0; i < presses.size(); ++i) {
        if (!presses[i]) {
            ++unseen;
            continue;
        }
        total.push_back(*presses[i]);
        if (arrived.size() != presses.size() || from == std::string::npos) continue;
        // Up to the next press, which moves the ship again.
        const host::Nanos next = i + 1 < arrived.size() ? arrived[i + 1] - arrived[i] : 500'000'000;
        if (std::optional<double> g =
                gameMs(dir, header.substr(from, to - from), arrived[i], next)) {
            game.push_back(*g);
            window.push_back(*presses[i] - *g);
        }
    }
    fs::remove_all(dir);
    if (arrived.size() != presses.size())
        state.SkipWithError("the record does not hold every arrow pressed");
    const auto quantile = [](std::vector<double> v, double q) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))];
    };
    state.counters["median_ms"] = quantile(total, 0.5);
    state.counters["p99_ms"] = quantile(total, 0.99);
    state.counters["game_median_ms"] = quantile(game, 0.5);
    state.counters["window_median_ms"] = quantile(window, 0.5);
    state.counters["window_p90_ms"] = quantile(window, 0.9);
    state.counters["window_p99_ms"] = quantile(window, 0.99);
    state.counters["window_best_ms"] = quantile(window, 0);
    state.counters["samples"] = static_cast<double>(window.size());
    state.counters["unseen"] = unseen;
}
BENCHMARK(BM_WindowKeyToScreen)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
