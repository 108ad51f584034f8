// The window host in a real X server: Xvfb, driven by xdotool, read back
// with xwd.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../support/files.h"
#include "../support/window_shot.h"
#include "../support/xvfb.h"
#include "host/frame.h"
#include "host/headless/headless_host.h"
#include "host/render.h"
#include "host/script.h"
#include "host/sdl/sdl_host.h"
#include "host/window_title.h"
#include "platform/costs.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/screen.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using testsupport::onPath;

// A command's standard output; fails the test when it fails.
std::string run(const std::string& command) {
    bool ok = false;
    std::string output = testsupport::runCommand(command, &ok);
    EXPECT_TRUE(ok) << command;
    return output;
}

// An X server of our own on a free display, for the suite, when it and the
// tools that drive it are installed.
std::optional<std::string> startServer(testsupport::Xvfb& server) {
    if (!onPath("xdotool") || !onPath("xwd")) return std::nullopt;
    return server.start();
}

// Sets an environment variable for as long as it lives.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// Mode 13 in four quadrants of colours 1, 14, 4 and 2.
Frame quadrantFrame() {
    Frame frame;
    frame.mode = 13;
    frame.width = 320;
    frame.height = 200;
    frame.pixels.resize(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            frame.pixels[y * 320 + x] = y < 100 ? (x < 160 ? 1 : 14) : (x < 160 ? 4 : 2);
    frame.generation = 1;
    return frame;
}

// What the frame looks like, from the one renderer (black until it draws).
Image rendered(const Frame& frame) {
    Image image;
    renderFrame(frame, image);
    if (image.width == 0) image = Image{320, 200, std::vector<std::uint32_t>(320 * 200, 0)};
    return image;
}

class SdlWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server_ = new testsupport::Xvfb;
        display_ = startServer(*server_);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        if (!display_) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
        env_.emplace_back(std::make_unique<ScopedEnv>("DISPLAY", display_->c_str()));
        env_.emplace_back(std::make_unique<ScopedEnv>("SDL_VIDEODRIVER", "x11"));
        env_.emplace_back(std::make_unique<ScopedEnv>("SDL_AUDIODRIVER", "dummy"));
        // The window's own pixels, as on a machine without a GPU, and no
        // session bus: the same window code without loading GL or D-Bus into
        // the test.
        env_.emplace_back(std::make_unique<ScopedEnv>("SDL_RENDER_DRIVER", nullptr));
        env_.emplace_back(std::make_unique<ScopedEnv>("SDL_FRAMEBUFFER_ACCELERATION", "0"));
        env_.emplace_back(std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", "disabled:"));
        dir_ = fs::temp_directory_path() / ("marlovex-sdl-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        SdlOptions options;
        options.scale = 1;
        open(options);
    }

    // A window of these options in place of the one there is.
    void open(const SdlOptions& options) {
        host_.reset();
        host_ = makeSdlHost(options);
        window_ = run("xdotool search --name '^MARLOVEX'");
        window_ = window_.substr(0, window_.find('\n'));
        ASSERT_FALSE(window_.empty());
        run("xdotool windowfocus --sync " + window_);
        // SDL hands the window the keyboard a moment after X does; until
        // then it passes over the pads.
        ASSERT_TRUE(runUntil([] { return SDL_GetKeyboardFocus() != nullptr; }))
            << "the window never got the keyboard";
    }

    void TearDown() override {
        host_.reset();
        while (!env_.empty()) env_.pop_back();
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    testsupport::shots::Shot capture() {
        std::string path = (dir_ / "window.xwd").string();
        run("xwd -silent -id " + window_ + " -out " + path);
        return testsupport::shots::readXwd(testsupport::readFile(path));
    }

    // Waits for `count` key events; gives up after `limit` (machine time,
    // which the window keeps at real time).
    std::vector<KeyEvent> keys(std::size_t count, Nanos limit = 5'000'000'000) {
        std::vector<KeyEvent> events;
        Nanos deadline = now_ + limit;
        // (Asked for none, it waits once: for the first event, or the limit.)
        do {
            std::size_t before = events.size();
            Nanos t = host_->wait(now_, deadline, frame_, events);
            EXPECT_GE(t, now_);
            now_ = t;
            if (events.size() == before) break;  // the deadline came first
            EXPECT_EQ(events[before].time, t);
        } while (events.size() < count);
        return events;
    }

    // Lets the host run, taking no key, until `done` holds; at most five
    // seconds.
    bool runUntil(const std::function<bool()>& done) {
        std::vector<KeyEvent> none;
        for (int i = 0; i < 250 && !done(); ++i)
            now_ = host_->wait(now_, now_ + 20'000'000, frame_, none);
        EXPECT_TRUE(none.empty());
        return done();
    }

    void showsTheFrameAtFourThree();

    static testsupport::Xvfb* server_;
    static std::optional<std::string> display_;
    std::vector<std::unique_ptr<ScopedEnv>> env_;
    fs::path dir_;
    std::unique_ptr<Host> host_;
    std::string window_;
    Frame frame_ = quadrantFrame();
    Nanos now_ = 0;
};

testsupport::Xvfb* SdlWindow::server_ = nullptr;
std::optional<std::string> SdlWindow::display_;

// Without X or Wayland SDL would open an invisible offscreen window; the
// player is told to run headless instead. (A Linux console with a graphics
// card is a display of its own.)
TEST(SdlNoDisplay, SaysToRunHeadless) {
    if (fs::exists("/dev/dri")) GTEST_SKIP() << "this machine has a console display";
    ScopedEnv display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr),
        driver("SDL_VIDEODRIVER", nullptr);
    try {
        makeSdlHost({});
        ADD_FAILURE() << "a window opened without a display";
    } catch (const std::runtime_error& e) {
        std::string what = e.what();
        EXPECT_EQ(what.rfind("marlovex: no display (", 0), 0u) << what;
        EXPECT_NE(what.find("run with --headless"), std::string::npos) << what;
    }
}

// The picture at 4:3 in the window, black beside it: drawn into the window's
// own pixels (no GPU here), and through SDL's software renderer when the
// player chooses a render driver.
void SdlWindow::showsTheFrameAtFourThree() {
    Image expected = rendered(frame_);
    auto source = [&](int x, int y) { return expected.rgb[std::size_t(y) * expected.width + x]; };
    std::vector<KeyEvent> events;

    // Made wider before the first frame: the picture stays 640 x 480 in the
    // middle, black bars beside it. (At the screen's corner, so that all of
    // the window is on the screen.)
    run("xdotool windowmove --sync " + window_ + " 0 0 windowsize --sync " + window_ + " 800 480");
    host_->sync(now_, frame_, events);
    testsupport::shots::Shot shot = capture();
    ASSERT_EQ(shot.width, 800);
    ASSERT_EQ(shot.height, 480);
    EXPECT_EQ(shot.at(40, 240), 0u);
    EXPECT_EQ(shot.at(760, 240), 0u);
    EXPECT_EQ(shot.at(82, 120), source(0, 50));
    EXPECT_EQ(shot.at(717, 360), source(319, 150));
    EXPECT_EQ(shot.at(240, 120), source(80, 50));
    EXPECT_EQ(shot.at(560, 360), source(240, 150));

    // 640 x 480: mode 13 fills the window, each quadrant where it belongs.
    run("xdotool windowsize --sync " + window_ + " 640 480");
    host_->sync(now_, frame_, events);
    shot = capture();
    ASSERT_EQ(shot.width, 640);
    EXPECT_EQ(shot.at(160, 120), source(80, 50));
    EXPECT_EQ(shot.at(480, 120), source(240, 50));
    EXPECT_EQ(shot.at(160, 360), source(80, 150));
    EXPECT_EQ(shot.at(480, 360), source(240, 150));
    EXPECT_EQ(shot.at(2, 2), source(0, 0));
    EXPECT_EQ(shot.at(637, 477), source(319, 199));
    EXPECT_NE(source(80, 50), source(240, 50));  // the quadrants do differ

    // A change of a few rows shows, and the rest stays as it was.
    for (int y = 98; y <= 102; ++y)
        for (int x = 0; x < 320; ++x) frame_.pixels[std::size_t(y) * 320 + x] = 15;
    ++frame_.generation;
    expected = rendered(frame_);
    // (A wait that comes after its end returns at once; the sync after it
    // shows what changed.)
    for (int i = 0; i < 3; ++i) {
        now_ = host_->wait(now_, now_ + 20'000'000, frame_, events);
        host_->sync(now_, frame_, events);
    }
    shot = capture();
    EXPECT_EQ(shot.at(160, 240), 0xFFFFFFu);  // picture row 100 at 2.4 times
    EXPECT_EQ(shot.at(480, 240), 0xFFFFFFu);
    EXPECT_EQ(shot.at(160, 120), source(80, 50));
    EXPECT_EQ(shot.at(480, 360), source(240, 150));
    EXPECT_TRUE(events.empty());
}

TEST_F(SdlWindow, ShowsTheFrameAtFourThreeAndLetterboxes) {
    showsTheFrameAtFourThree();
}

TEST_F(SdlWindow, ShowsTheFrameAtFourThreeThroughSdlsRenderer) {
    ScopedEnv driver("SDL_RENDER_DRIVER", "software");
    SdlOptions options;
    options.scale = 1;
    open(options);
    showsTheFrameAtFourThree();
}

// Keys by their X keycodes of the evdev keymap: xdotool's keysym names would
// press the left-hand modifier along with a right-hand one. (A one-digit
// number is a keysym to xdotool, so Esc goes by name.)
TEST_F(SdlWindow, KeysArriveAsPcScanCodes) {
    struct InDirectory {  // where F12 writes
        fs::path before = fs::current_path();
        explicit InDirectory(const fs::path& dir) { fs::current_path(dir); }
        ~InDirectory() { fs::current_path(before); }
    } inDirectory(dir_);
    struct KeyCase {
        const char* xKey;
        std::uint8_t scan;
        bool extended;
    };
    const KeyCase cases[] = {
        {"38", 0x1E, false},      // A
        {"113", 0x4B, true},      // Left of the cursor block
        {"83", 0x4B, false},      // keypad 4
        {"114", 0x4D, true},      // Right
        {"37", 0x1D, false},      // left Ctrl
        {"105", 0x1D, true},      // right Ctrl
        {"64", 0x38, false},      // left Alt
        {"108", 0x38, true},      // right Alt
        {"50", 0x2A, false},      // left Shift
        {"62", 0x36, false},      // right Shift
        {"117", 0x51, true},      // Page Down
        {"89", 0x51, false},      // keypad 3
        {"65", 0x39, false},      // Space
        {"Escape", 0x01, false},  // Esc
        {"67", 0x3B, false},      // F1
        {"68", 0x3C, false},      // F2
        {"104", 0x1C, true},      // keypad Enter
        {"36", 0x1C, false},      // Enter
    };
    std::string command = "xdotool key --delay 0";
    for (const KeyCase& c : cases) command += std::string(" ") + c.xKey;
    command += " 96 127";  // F12 (a screenshot, never the game's), then Pause
    run(command);

    std::vector<KeyEvent> events = keys(std::size(cases) * 2 + 1);
    ASSERT_EQ(events.size(), std::size(cases) * 2 + 1);
    Nanos previous = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_GE(events[i].time, previous);
        previous = events[i].time;
        if (i == events.size() - 1) break;
        const KeyCase& c = cases[i / 2];
        SCOPED_TRACE(c.xKey);
        EXPECT_EQ(events[i].scan, c.scan);
        EXPECT_EQ(events[i].extended, c.extended);
        EXPECT_EQ(events[i].down, i % 2 == 0);
        EXPECT_FALSE(events[i].pause);
    }
    const KeyEvent& pause = events.back();
    EXPECT_TRUE(pause.pause && pause.down && pause.scan == 0x45 && !pause.extended);

    // F12 saved the screen here as marlovex-YYYYMMDD-HHMMSS.png.
    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(dir_)) shots.push_back(entry.path());
    ASSERT_EQ(shots.size(), 1u);
    std::string name = shots[0].filename().string();
    EXPECT_EQ(name.size(), std::string("marlovex-20261220-222721.png").size()) << name;
    EXPECT_EQ(name.rfind("marlovex-", 0), 0u) << name;
    std::ifstream png(shots[0], std::ios::binary);
    char signature[8] = {};
    png.read(signature, 8);
    EXPECT_EQ(std::string(signature, 8), "\x89PNG\r\n\x1a\n");
}

// A key event's name and direction, as a script would write it.
std::string said(const KeyEvent& e) {
    return std::string(e.pause ? "" : e.down ? "down " : "up ") + keyName(e);
}
std::vector<std::string> said(const std::vector<KeyEvent>& events) {
    std::vector<std::string> out;
    for (const KeyEvent& e : events) out.push_back(said(e));
    return out;
}
using Said = std::vector<std::string>;
constexpr Nanos kQuiet = 400'000'000;  // long enough for an event that would come

// Losing the keyboard releases what it held and pauses the game; the PC's
// locks are its own, whatever the X server's say.
TEST_F(SdlWindow, LosingFocusReleasesKeysAndPausesTheGame) {
    std::string root = run("xdotool search --maxdepth 0 --name ''");
    root = root.substr(0, root.find('\n'));
    // The pointer off the window: with the keyboard on the root window, keys
    // go to the window under the pointer.
    run("xdotool mousemove 1020 764");
    run("xdotool keydown 38");
    EXPECT_EQ(said(keys(1)), (Said{"down a"}));

    // The keyboard goes elsewhere while A is held; meanwhile Caps Lock goes on.
    run("xdotool windowfocus --sync " + root);
    EXPECT_EQ(said(keys(2)), (Said{"up a", "Pause"}));
    run("xdotool key 66 keyup 38");

    // Back in the window: the X server's Caps Lock is on, the PC's is not,
    // and nothing says otherwise to the PC.
    run("xdotool windowfocus --sync " + window_);
    EXPECT_EQ(said(keys(1, kQuiet)), Said{});
    run("xdotool key 66");  // Caps Lock typed here: delivered as typed
    EXPECT_EQ(said(keys(2)), (Said{"down CapsLock", "up CapsLock"}));

    // No Pause while the PC is paused already (it would end the pause), nor
    // while the command shell has the keys.
    for (bool paused : {true, false}) {
        frame_.keyboard = {.paused = paused, .shell = !paused};
        std::vector<KeyEvent> none;
        host_->sync(now_, frame_, none);
        run("xdotool keydown 38");
        EXPECT_EQ(said(keys(1)), (Said{"down a"}));
        run("xdotool windowfocus --sync " + root);
        EXPECT_EQ(said(keys(2, kQuiet)), (Said{"up a"}));
        run("xdotool keyup 38 windowfocus --sync " + window_);
    }
    frame_.keyboard = {};

    // Switched off, losing the keyboard only lets go of the keys.
    SdlOptions options;
    options.scale = 1;
    options.pauseOnFocusLoss = false;
    open(options);
    run("xdotool keydown 38");
    EXPECT_EQ(said(keys(1)), (Said{"down a"}));
    run("xdotool windowfocus --sync " + root);
    EXPECT_EQ(said(keys(2, kQuiet)), (Said{"up a"}));
    run("xdotool keyup 38");
}

TEST_F(SdlWindow, TitleSaysWhenALockStopsTheGuns) {
    const auto title = [&] {
        std::string name = run("xdotool getwindowname " + window_);
        return name.substr(0, name.find('\n'));
    };
    std::vector<KeyEvent> events;
    EXPECT_EQ(title(), "MARLOVEX");
    for (const KeyboardLights& lights :
         {KeyboardLights{.capsLock = true}, KeyboardLights{.numLock = true},
          KeyboardLights{.capsLock = true, .numLock = true}, KeyboardLights{}}) {
        frame_.keyboard = lights;
        host_->sync(now_, frame_, events);
        EXPECT_EQ(title(), windowTitle(lights));
    }
}

// A PC other than the usual one is named from the window's first moment,
// and stays named beside a lock's warning.
TEST_F(SdlWindow, TitleNamesThePc) {
    SdlOptions options;
    options.scale = 1;
    options.titleNote = "hard";
    open(options);
    const auto title = [&] {
        std::string name = run("xdotool getwindowname " + window_);
        return name.substr(0, name.find('\n'));
    };
    EXPECT_EQ(title(), "MARLOVEX (hard)");
    std::vector<KeyEvent> events;
    frame_.keyboard = KeyboardLights{.numLock = true};
    host_->sync(now_, frame_, events);
    EXPECT_EQ(title(), "MARLOVEX (hard) — NUM LOCK is on: CTRL and ALT do not fire");
}

// The key map: the PC sees the mapped key and nothing of the one pressed.
// F11, mapped, is the game's and no longer switches to full screen.
TEST_F(SdlWindow, MappedKeysGiveTheirPcKeys) {
    SdlOptions options;
    options.scale = 1;
    options.keys.add("Z=LCtrl");
    options.keys.add("X=Pause");
    options.keys.add("F11=F1");
    options.keys.add("LAlt=None");
    open(options);
    // z, x, F11, left Alt, then left Ctrl held over a z tap: it goes up once
    // both are.
    run("xdotool key --delay 0 52 53 95 64 keydown 37 key 52 keyup 37");
    EXPECT_EQ(said(keys(8)), (Said{"down LCtrl", "up LCtrl", "Pause", "down F1", "up F1",
                                   "down LCtrl", "up LCtrl"}));
    EXPECT_FALSE(SDL_GetWindowFlags(SDL_GetKeyboardFocus()) & SDL_WINDOW_FULLSCREEN);
}

// SDL's virtual joystick, made in this process (the program's SDL can see
// only its own), plugged in as a game controller while the window runs.
class VirtualPad {
  public:
    VirtualPad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
        desc.name = "marlovex test pad";
        const int device = SDL_JoystickAttachVirtualEx(&desc);
        if (device < 0) throw std::runtime_error(SDL_GetError());
        joystick_ = SDL_JoystickOpen(device);
        if (joystick_ == nullptr) throw std::runtime_error(SDL_GetError());
        id_ = SDL_JoystickInstanceID(joystick_);
    }
    ~VirtualPad() { unplug(); }

    // Once the host has taken it as a game controller (it sees the pad's
    // controls only from then on).
    bool opened() const { return SDL_GameControllerFromInstanceID(id_) != nullptr; }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    void button(SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, b, down ? SDL_PRESSED : SDL_RELEASED);
    }
    void axis(SDL_GameControllerAxis a, Sint16 value) {
        SDL_JoystickSetVirtualAxis(joystick_, a, value);
    }
    void unplug() {
        if (joystick_ == nullptr) return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
    }

  private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

TEST_F(SdlWindow, GamepadGivesTheGamesKeys) {
    VirtualPad pad;
    ASSERT_TRUE(runUntil([&] { return pad.opened(); })) << "the window did not take the pad";
    // Each step's controls, one at a time; the key events it gives.
    struct PadStep {
        std::function<void(VirtualPad&)> act;
        Said gives;
    };
    const PadStep steps[] = {
        {[](VirtualPad& p) { p.button(SDL_CONTROLLER_BUTTON_A, true); }, {"down LCtrl"}},
        {[](VirtualPad& p) { p.button(SDL_CONTROLLER_BUTTON_A, false); }, {"up LCtrl"}},
        {[](VirtualPad& p) { p.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true); }, {"down Left"}},
        {[](VirtualPad& p) { p.button(SDL_CONTROLLER_BUTTON_DPAD_UP, false); }, {"up Left"}},
        {[](VirtualPad& p) { p.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true); }, {"down Right"}},
        // The stick down as well holds the same key: it goes up with the last.
        {[](VirtualPad& p) { p.axis(SDL_CONTROLLER_AXIS_LEFTY, 30000); }, {}},
        {[](VirtualPad& p) { p.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false); }, {}},
        {[](VirtualPad& p) { p.axis(SDL_CONTROLLER_AXIS_LEFTY, 12000); }, {}},  // still pushed
        {[](VirtualPad& p) { p.axis(SDL_CONTROLLER_AXIS_LEFTY, 2000); }, {"up Right"}},
        {[](VirtualPad& p) { p.axis(SDL_CONTROLLER_AXIS_LEFTY, -12000); }, {}},  // dead zone
        {[](VirtualPad& p) { p.axis(SDL_CONTROLLER_AXIS_LEFTY, -20000); }, {"down Left"}},
        {[](VirtualPad& p) { p.axis(SDL_CONTROLLER_AXIS_LEFTY, 0); }, {"up Left"}},
        {[](VirtualPad& p) { p.button(SDL_CONTROLLER_BUTTON_B, true); }, {"down LAlt"}},
        {[](VirtualPad& p) { p.button(SDL_CONTROLLER_BUTTON_X, true); }, {"down Space"}},
        {[](VirtualPad& p) { p.button(SDL_CONTROLLER_BUTTON_Y, true); }, {"down PgDn"}},
        {[](VirtualPad& p) { p.button(SDL_CONTROLLER_BUTTON_START, true); }, {"down Esc"}},
        {[](VirtualPad& p) { p.button(SDL_CONTROLLER_BUTTON_BACK, true); }, {"down F1"}},
        {[](VirtualPad& p) { p.button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true); }, {}},
        // Pulled out: everything it held goes up.
        {[](VirtualPad& p) { p.unplug(); }, {"up LAlt", "up Space", "up PgDn", "up Esc", "up F1"}},
    };
    for (const PadStep& step : steps) {
        step.act(pad);
        Said got = said(keys(step.gives.size(), step.gives.empty() ? kQuiet / 2 : 5'000'000'000));
        if (step.gives.size() > 1) std::sort(got.begin(), got.end());
        Said want = step.gives;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << "after " << &step - steps;
    }
}

int padShots = 0;
void padShot() {
    ++padShots;
}

// The PC itself on the window: A fires the CTRL key's trap as the game
// defines it, and the D-pad's up is the Left arrow the main loop reads.
TEST_F(SdlWindow, GamepadFiresAndMovesOnThePc) {
    VirtualPad pad;
    ASSERT_TRUE(runUntil([&] { return pad.opened(); })) << "the window did not take the pad";
    pc::resetMachine(*host_, {});
    pc::enableKeyTrap(15);
    pc::defineKey(15, std::string("\0\x1D", 2));
    pc::setKeyTrap(15, padShot);
    padShots = 0;
    const auto stepUntil = [](const std::function<bool()>& done) {
        const pc::Nanos end = pc::machineTime() + 5'000'000'000;  // real time, in a window
        bool ok = false;
        while (!(ok = done()) && pc::machineTime() < end) pc::enter(pc::cost::step());
        return ok;
    };
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_TRUE(stepUntil([] { return padShots > 0; })) << "A did not fire";
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    EXPECT_EQ(pc::readKey(), "");  // a trapped key gives no character
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    std::string key;
    EXPECT_TRUE(stepUntil([&] { return !(key = pc::readKey()).empty(); }));
    EXPECT_EQ(key, std::string("\0K", 2)) << "the D-pad's up is not the Left arrow";
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    EXPECT_EQ(padShots, 1);
    // The machine lets go of this window before it closes.
    static HeadlessHost parked;
    pc::resetMachine(parked, {});
}

TEST_F(SdlWindow, GamepadPlugsInLaterAndMaps) {
    SdlOptions options;
    options.scale = 1;
    options.keys.add("PadA=Space");
    options.keys.add("PadLT=LCtrl");
    open(options);
    VirtualPad pad;
    ASSERT_TRUE(runUntil([&] { return pad.opened(); })) << "the window did not take the pad";
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(said(keys(1)), (Said{"down Space"}));
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    EXPECT_EQ(said(keys(1)), (Said{"down LCtrl"}));
    // (A virtual joystick's trigger axis runs from -32768, let go.)
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    EXPECT_EQ(said(keys(2)), (Said{"up LCtrl", "up Space"}));
}

// The speaker through SDL's disk audio driver: the same tone at 100 % and at
// 40 %, and at 0 % silence.
TEST_F(SdlWindow, VolumeScalesTheSound) {
    const auto peak = [&](int percent) {
        const fs::path file = dir_ / ("audio" + std::to_string(percent) + ".raw");
        ScopedEnv driver("SDL_AUDIODRIVER", "disk"), out("SDL_DISKAUDIOFILE", file.c_str());
        SdlOptions options;
        options.scale = 1;
        options.volumePercent = percent;
        open(options);
        host_->tone({.start = now_, .end = now_ + 200'000'000, .frequency = 440});
        std::vector<KeyEvent> events;
        now_ = host_->wait(now_, now_ + 300'000'000, frame_, events);
        host_.reset();  // closes the device, and with it the file
        std::ifstream in(file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        int loudest = 0;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            std::int16_t sample;
            std::memcpy(&sample, &bytes[i], 2);
            loudest = std::max(loudest, std::abs(int(sample)));
        }
        return loudest;
    };
    const int full = peak(100), part = peak(40), none = peak(0);
    ASSERT_GT(full, 1000) << "no sound at full volume";
    EXPECT_NEAR(part, full * 0.4, full * 0.02);
    EXPECT_EQ(none, 0);
}

// More than fits the screen (Xvfb's 1024 x 768): the largest that does, and
// one line that says so.
TEST_F(SdlWindow, ScaleTooLargeIsClampedToTheScreen) {
    SdlOptions options;
    options.scale = 16;
    ::testing::internal::CaptureStderr();
    open(options);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "marlovex: --scale 16 does not fit the screen (1024 x 768); using 1\n");
    int w = 0, h = 0;
    SDL_GetWindowSize(SDL_GetKeyboardFocus(), &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
}

TEST_F(SdlWindow, WaitsInRealTimeAndClosingEndsTheRun) {
    // A wait for 30 ms of machine time with no key lasts until then.
    std::vector<KeyEvent> events;
    host_->sync(now_, frame_, events);
    Nanos until = now_ + 30'000'000;
    EXPECT_EQ(host_->wait(now_, until, frame_, events), until);
    EXPECT_GE(host_->realTimeNow(0), until - 1'000'000);  // and not before
    EXPECT_TRUE(events.empty());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    try {
        host_->sync(until, frame_, events);
        ADD_FAILURE() << "closing the window did not end the run";
    } catch (const RunEnd& end) {
        EXPECT_EQ(end.status, 0);
        EXPECT_EQ(end.reason, "window-closed");
    }
}

TEST_F(SdlWindow, FinalFrameStaysUntilAKey) {
    run("xdotool key 65");
    host_->finalFrame(frame_);  // returns on the Space press
    testsupport::shots::Shot shot = capture();
    Image expected = rendered(frame_);
    EXPECT_EQ(shot.at(480, 360), expected.rgb[150 * 320 + 240]);
}

// SDL's audio threads of this process ("SDLAudioP2" and the like).
int audioThreads() {
    int n = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "comm");
        std::string name;
        std::getline(in, name);
        n += name.starts_with("SDLAudio");
    }
    return n;
}

// The samples of a raw 16-bit file, and the span from its first loud one
// to its last.
std::pair<std::size_t, std::size_t> loudSpan(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::size_t first = SIZE_MAX, last = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::int16_t sample;
        std::memcpy(&sample, &bytes[i], 2);
        if (std::abs(int(sample)) < 1000) continue;
        first = std::min(first, i / 2);
        last = i / 2;
    }
    return {first, last};
}

// A second after the last sound the device rests (its thread is gone), and
// the next tone opens it again in time to be heard whole.
TEST_F(SdlWindow, SoundDeviceRestsInSilenceAndWakesForTheNextTone) {
    const fs::path file = dir_ / "rest.raw";
    ScopedEnv driver("SDL_AUDIODRIVER", "disk"), out("SDL_DISKAUDIOFILE", file.c_str());
    SdlOptions options;
    options.scale = 1;
    open(options);
    const int before = audioThreads();
    std::vector<KeyEvent> events;
    host_->tone({.start = now_, .end = now_ + 100'000'000, .frequency = 440});
    now_ = host_->wait(now_, now_ + 200'000'000, frame_, events);
    EXPECT_EQ(audioThreads(), before + 1) << "the tone opened no device";
    now_ = host_->wait(now_, now_ + 1'100'000'000, frame_, events);
    EXPECT_EQ(audioThreads(), before) << "the device still runs after a second of silence";

    // 200 ms of tone, from the moment it is queued.
    constexpr Nanos kTone = 200'000'000;
    host_->tone({.start = now_, .end = now_ + kTone, .frequency = 660});
    now_ = host_->wait(now_, now_ + kTone + 100'000'000, frame_, events);
    EXPECT_EQ(audioThreads(), before + 1);
    host_.reset();  // closes the device, and with it the file it wrote anew
    const auto [first, last] = loudSpan(file);
    ASSERT_NE(first, SIZE_MAX) << "the second tone was not heard";
    EXPECT_NEAR(double(last - first), kTone * 48000 / 1e9, 48) << "not heard whole";
    EXPECT_TRUE(events.empty());
}

// A wait with nothing due sleeps in one piece: a two-second sleep of the
// period PC wakes the window's thread a handful of times, not every few
// milliseconds. (The thread's voluntary context switches count its sleeps.)
TEST_F(SdlWindow, AWaitRestsInOnePiece) {
    const auto sleeps = [] {
        std::ifstream in("/proc/thread-self/status");
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("voluntary_ctxt_switches:")) return std::stol(line.substr(24));
        return -1L;
    };
    pc::resetMachine(*host_);
    pc::setScreenMode(12);
    pc::sleepSeconds(1);  // the picture is up, the pads have started
    const long from = sleeps();
    const Nanos start = pc::machineTime();
    pc::sleepSeconds(2);
    const long woke = sleeps() - from;
    EXPECT_GE(pc::machineTime() - start, 1'950'000'000);  // 36 ticks
    EXPECT_LE(woke, 20) << "the wait woke " << woke << " times in two seconds";
}

}  // namespace
}  // namespace host
