// The real program in a real X window: Xvfb of our own, keys typed with
// xdotool, the window read back with xwd, sound through SDL's disk audio
// driver. One game from the title to the closing screen, then its record
// replayed headless. Every wait is for something the X server or the program
// does, and each has a bound.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../support/files.h"
#include "../support/paths.h"
#include "../support/process.h"
#include "../support/window_shot.h"
#include "../support/x_window.h"
#include "../support/xvfb.h"
#include "host/render.h"
#include "host/script.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testsupport::Child;
using testsupport::kSanitized;
using testsupport::onPath;
using testsupport::processGone;
using testsupport::readFile;
using namespace testsupport::shots;

struct DumpValue {
    std::string text;
    double number() const { return std::stod(text); }
};
// One field of a --dump-state file.
DumpValue dumpField(const std::string& json, const std::string& name) {
    const std::string key = "\"" + name + "\": ";
    const std::size_t at = json.find(key);
    if (at == std::string::npos) throw std::runtime_error("no " + name + " in " + json);
    const std::size_t start = at + key.size();
    return {json.substr(start, json.find_first_of(",\n", start) - start)};
}

class Window : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!onPath("Xvfb") || !onPath("xdotool") || !onPath("xwd")) {
            // `make test` installs them and says so: there a missing tool is
            // a broken set-up, not a reason to pass.
            if (std::getenv("MARLOVEX_WINDOW_REQUIRED") != nullptr)
                FAIL() << "Xvfb, xdotool or xwd is not installed";
            GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
        }
        win_.display = server_.start();
        ASSERT_TRUE(win_.display) << "Xvfb did not start";
        dir_ = fs::temp_directory_path() / ("marlovex_window_" + std::to_string(getpid()));
        win_.shotFile = dir_ / "shot.xwd";
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "window");
        fs::create_directories(dir_ / "replay");
    }
    void TearDown() override {
        if (HasFailure() && !dir_.empty())
            std::printf("window test files kept in %s\n", dir_.c_str());
        else if (!dir_.empty())
            fs::remove_all(dir_);
    }

    // A headless run of the record: the dump of the state at its end.
    std::string replay(const std::string& options, const std::string& extra = "") {
        const std::string command = "cd '" + (dir_ / "replay").string() + "' && " +
                                    (kSanitized ? "ASAN_OPTIONS=detect_leaks=1 " : "") + "'" +
                                    testsupport::programPath() + "' " + options + " --script '" +
                                    (dir_ / "window/record.txt").string() +
                                    "' --dump-state replay.json " + extra + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        return readFile(dir_ / "replay/replay.json");
    }

    testsupport::Xvfb server_;
    testsupport::XWindow win_;
    fs::path dir_;
};

// Keys by their X keycodes (evdev): 37 left Ctrl, 105 right Ctrl, 64 left
// Alt, 50 left Shift, 113 Left, 114 Right, 66 Caps Lock, 77 Num Lock, 67 F1,
// 65 Space, 29 y, 38 a, 56 b, 52 z, 24 q.
TEST_F(Window, PlaysFromTheTitleToTheScoreFileAndReplaysHeadless) {
    const fs::path game = dir_ / "window";
    std::vector<std::string> environment = {
        "DISPLAY=" + *win_.display,
        "SDL_VIDEODRIVER=x11",
        "SDL_AUDIODRIVER=disk",
        "SDL_DISKAUDIOFILE=" + (game / "audio.raw").string(),
        "DBUS_SESSION_BUS_ADDRESS=disabled:",
        // LeakSanitizer cannot name the X and GL libraries SDL has unloaded by
        // the time it looks, so it cannot be told to pass over their leaks;
        // our own are looked for in the headless replays below.
        "ASAN_OPTIONS=detect_leaks=0",
    };
    // The desktop has Num Lock on, as many do from the login: the PC in the
    // window starts with its own off, so CTRL fires all the same.
    win_.x("xdotool key 77");
    Child program({testsupport::programPath(), "--no-config", "--scale", "1", "--seed", "1701",
                   "--record", "record.txt", "--dump-state", "end.json", "--map", "Z=LCtrl"},
                  environment, game, game / "out.txt", game / "err.txt");

    // The window, with the keyboard.
    ASSERT_TRUE(win_.find(15s)) << "no window: " << readFile(game / "err.txt");
    win_.x("xdotool windowfocus --sync " + win_.id);

    // The opening: the logo, then the demonstration's last words.
    ASSERT_TRUE(win_.await(titleShown, 25s, "the title"));
    ASSERT_TRUE(win_.await(hitAnyKeyShown, 75s, "the end of the demonstration"));
    win_.x("xdotool key 65");

    // Play: both ships and the panel, and the level box. F1 ends its pause;
    // the instructions come up once the game has bound its keys, with the
    // enemy not yet in action, so that every key trap is on.
    ASSERT_TRUE(win_.await(
        [](const Shot& s) {
            return panelShown(s) && playerShipShown(s) && enemyShipShown(s) && levelBoxShown(s);
        },
        10s, "the play screen with both ships"));
    win_.x("xdotool key 67");
    ASSERT_TRUE(win_.await(instructionsShown, 5s, "the instructions"));
    // While the page waits for two characters: right Ctrl; Caps Lock on (the
    // title says what it does), left Ctrl under it; Caps Lock off. Neither
    // may act once the page is gone. Then the two characters.
    const auto title = [&](const std::string& want) {
        std::string name;
        for (const auto end = Clock::now() + 5s; Clock::now() < end;
             std::this_thread::sleep_for(50ms)) {
            name = win_.x("xdotool getwindowname " + win_.id);
            name = name.substr(0, name.find('\n'));
            if (name == want) return true;
        }
        ADD_FAILURE() << "the title is '" << name << "', not '" << want << "'";
        return false;
    };
    win_.x("xdotool key 105 sleep 0.2 key 66");
    EXPECT_TRUE(title("MARLOVEX — CAPS LOCK is on: CTRL and ALT do not fire"));
    win_.x("xdotool key 37 sleep 0.2 key 66");
    EXPECT_TRUE(title("MARLOVEX"));
    win_.x("xdotool sleep 0.2 key 38 sleep 0.1 key 56");

    // The level box again; left Shift ends its pause (a key, but no
    // character and no trap), and what the page kept would act now. Then Z,
    // mapped to left Ctrl; left Ctrl held for two seconds fires again and
    // again; Right held for a second and a half; Alt; Left twice.
    ASSERT_TRUE(win_.await([](const Shot& s) { return panelShown(s) && levelBoxShown(s); }, 5s,
                           "the play screen after the instructions"));
    win_.x(
        "xdotool key 50 sleep 0.3 key 52 sleep 0.4 keydown 37 sleep 2 keyup 37 sleep 0.2 keydown "
        "114 sleep 1.5 keyup 114 sleep 0.2 key 64 sleep 0.2 key 113 sleep 0.1 key 113");

    // The keyboard goes to another window for a while: the game waits, until
    // a key (which is then lost) once the player is back.
    std::string root = win_.x("xdotool search --maxdepth 0 --name ''");
    root = root.substr(0, root.find('\n'));
    win_.x("xdotool sleep 0.3 windowfocus --sync " + root + " sleep 1 windowfocus --sync " +
           win_.id + " sleep 0.5 key 24 sleep 0.3");

    // Esc, "Are You Sure?", y: the high score screen takes a name.
    win_.x("xdotool key Escape sleep 0.5 key 29");
    ASSERT_TRUE(win_.await(highScoresShown, 10s, "the high score screen"));
    win_.x("xdotool type --delay 120 kirk1701");
    win_.x("xdotool sleep 0.5 key 65");  // after the table's tune, the last key
    ASSERT_TRUE(win_.await(closingShown, 15s, "the closing screen"));
    win_.x("xdotool key 65");  // the window keeps the closing screen until a key
    const std::optional<int> status = program.exitStatus(10s);
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_EQ(*status, 0) << readFile(game / "err.txt");

    // What the game left: the score file with the name, the sound it played.
    const std::string end = readFile(game / "end.json");
    EXPECT_EQ(dumpField(end, "exitReason").text, "\"program-end\"");
    const std::string scores = readFile(game / "scores.dat");
    EXPECT_NE(scores.find(dumpField(end, "score").text + ",\"kirk1701\"\r\n"), std::string::npos)
        << scores;
    const std::string audio = readFile(game / "audio.raw");
    EXPECT_GT(audio.size(), 100'000u);
    EXPECT_NE(audio.find_first_not_of('\0'), std::string::npos) << "the sound was silent";

    // The record: every key as the game took it. X's own repeat never
    // reaches the game: a held key is one down and one up.
    const std::string recordText = readFile(game / "record.txt");
    const std::vector<host::KeyEvent> record = host::loadScript((game / "record.txt").string());
    const auto times = [&](const char* name, bool down) {
        std::vector<host::Nanos> at;
        for (const host::KeyEvent& e : record)
            if (host::keyName(e) == name && e.down == down) at.push_back(e.time);
        return at;
    };
    const std::vector<host::Nanos> f1 = times("F1", true), shift = times("LShift", true),
                                   rightCtrl = times("RCtrl", true), ctrl = times("LCtrl", true),
                                   pause = times("Pause", true), q = times("q", true),
                                   ctrlUp = times("LCtrl", false), right = times("Right", true),
                                   rightUp = times("Right", false);
    // The PC's lock keys are the ones pressed in the window, and only those;
    // the X server's Num Lock never reached it.
    const std::vector<host::Nanos> caps = times("CapsLock", true);
    EXPECT_TRUE(times("NumLock", true).empty()) << recordText;
    ASSERT_EQ(f1.size(), 1u) << recordText;
    ASSERT_EQ(shift.size(), 1u) << recordText;
    ASSERT_EQ(rightCtrl.size(), 1u) << recordText;
    // Left Ctrl under Caps Lock, Z as left Ctrl, left Ctrl held.
    ASSERT_EQ(ctrl.size(), 3u) << recordText;
    ASSERT_EQ(ctrlUp.size(), 3u) << recordText;
    ASSERT_EQ(pause.size(), 1u) << recordText;
    ASSERT_EQ(q.size(), 1u) << recordText;
    EXPECT_LT(pause[0], q[0]);
    ASSERT_EQ(right.size(), 1u) << recordText;
    ASSERT_EQ(rightUp.size(), 1u) << recordText;
    ASSERT_EQ(caps.size(), 2u) << recordText;
    // Held keys last in machine time what they lasted in real time, unless
    // the game stopped following real time meanwhile.
    EXPECT_GT(ctrlUp[2] - ctrl[2], 1'800'000'000)
        << "two seconds of left Ctrl held lasted this long for the game: it stalled";
    EXPECT_GT(rightUp[0] - right[0], 1'300'000'000)
        << "a second and a half of Right held lasted this long for the game: it stalled";

    // The replay: the same end and the same score file.
    const std::string header = recordText.substr(0, recordText.find("--script"));
    const std::size_t options = header.find("--headless");
    ASSERT_NE(options, std::string::npos) << recordText;
    const std::string replayOptions = header.substr(options);
    EXPECT_EQ(replay(replayOptions), end);
    EXPECT_EQ(readFile(dir_ / "replay/scores.dat"), scores);

    // Keys as the PC has them, seen in replays that stop along the way.
    const auto stateAt = [&](host::Nanos t) {
        return replay(replayOptions, "--until " + host::formatMilliseconds(t));
    };
    const auto field = [&](host::Nanos t, const char* name) {
        return dumpField(stateAt(t), name).number();
    };
    // A trapped key pressed while the page waits acts once the level box is
    // gone (and every CTRL event flips the phasers' toggle); right Ctrl, and
    // left Ctrl under Caps Lock, left nothing behind.
    const host::Nanos boxGone = std::min(shift[0] + 250'000'000, ctrl[1] - 1'000'000);
    EXPECT_EQ(field(boxGone, "phaserKeyToggle"), field(f1[0], "phaserKeyToggle"))
        << "right Ctrl or Ctrl under Caps Lock acted";
    // Z, mapped to left Ctrl, is the CTRL key to the game: its handler runs
    // (and flips the phasers' toggle).
    EXPECT_NE(field(ctrl[1] + 300'000'000, "phaserKeyToggle"),
              field(ctrl[1] - 1'000'000, "phaserKeyToggle"))
        << "Z mapped to left Ctrl did not fire";
    // Paused from the focus change to the key that ended the pause: nothing
    // of the game moved meanwhile, though machine time ran on.
    const auto withoutTime = [](std::string json) {
        const std::size_t at = json.find("\"machineTimeMs\"");
        return at == std::string::npos ? json : json.erase(at, json.find('\n', at) - at);
    };
    EXPECT_EQ(withoutTime(stateAt(pause[0] + 50'000'000)), withoutTime(stateAt(q[0] - 1'000'000)))
        << "the game went on while the window did not have the keyboard";
    // Held left Ctrl fires again and again: every shot takes 0.63 of the
    // phaser power, and only a level start gives power back.
    double spent = 0, before = field(ctrl[2], "phaserPower");
    for (host::Nanos t = ctrl[2] + 100'000'000; t <= ctrlUp[2] + 200'000'000; t += 100'000'000) {
        const double power = field(t, "phaserPower");
        if (power < before) spent += before - power;
        before = power;
    }
    const long shots = std::lround(spent / 0.63);
    std::printf("held left Ctrl: %ld shots in %.1f s\n", shots, (ctrlUp[2] - ctrl[2]) / 1e9);
    // (The run's seed is one with which the enemy keeps out of range for the
    // first seconds after the level start: an attack would switch the trap
    // off under the held key, and a Ctrl the trap misses counts as a shift
    // key, whose repeats match no trap. A change in what the game draws from
    // the random generator before then may call for another seed.)
    EXPECT_GE(shots, 3) << "held left Ctrl";
    // Held Right moves the ship again and again, 7 pixels a time.
    const double fromY = field(right[0], "playerY"),
                 toY = field(rightUp[0] + 50'000'000, "playerY");
    EXPECT_GE(toY - fromY, std::min(8 * 7.0, 345 - fromY)) << "held Right";
}

// SIGTERM, SIGINT and SIGHUP end a windowed game with 128 + the signal, and at
// once, whatever the window is doing (they are not a closed window, which
// ends it with 0). The state dump names the signal.
TEST_F(Window, StopSignalsEndTheGame) {
    const fs::path game = dir_ / "window";
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        win_.id.clear();
        fs::remove(game / "end.json");
        Child program(
            {testsupport::programPath(), "--scale", "1", "--mute", "--dump-state", "end.json"},
            {"DISPLAY=" + *win_.display, "SDL_VIDEODRIVER=x11",
             "DBUS_SESSION_BUS_ADDRESS=disabled:", "ASAN_OPTIONS=detect_leaks=0"},
            game, game / "out.txt", game / "err.txt");
        ASSERT_TRUE(win_.find(15s)) << "no window: " << readFile(game / "err.txt");
        ASSERT_TRUE(win_.await(titleShown, 25s, "the title"));
        kill(program.pid(), signal);
        const std::optional<int> status = program.exitStatus(10s);
        ASSERT_TRUE(status) << "the program did not end";
        EXPECT_EQ(*status, 128 + signal) << readFile(game / "err.txt");
        EXPECT_EQ(dumpField(readFile(game / "end.json"), "exitReason").text, "\"signal\"");
    }
}

// Whether the process is gone (a zombie waits only for its parent's wait).
// The X server dies while F2's shell runs a job in the background: the run
// ends as on a hang-up (128 + SIGHUP), the shell's session with its job and
// its start-up file are gone, and the outputs are finished.
TEST_F(Window, LosingTheDisplayEndsTheRunAsAHangUp) {
    const fs::path game = dir_ / "window";
    fs::create_directories(dir_ / "home");
    fs::create_directories(dir_ / "tmp");
    const fs::path started = dir_ / "home/started";
    ASSERT_EQ(mkfifo(started.c_str(), 0600), 0);
    // The shell's start-up says the job's number through a pipe, once the
    // job runs.
    {
        std::ofstream shrc(dir_ / "home/.shrc");
        shrc << "sleep 999 &\necho $! > \"$HOME/started\"\n";
    }
    {
        std::ofstream keys(game / "keys.txt");
        keys << "1000 tap F2\n";
    }
    Child program(
        {testsupport::programPath(), "--no-config", "--scale", "1", "--mute", "--skip-opening",
         "--script", "keys.txt", "--record", "record.txt", "--dump-state", "end.json"},
        {"DISPLAY=" + *win_.display, "SDL_VIDEODRIVER=x11",
         "DBUS_SESSION_BUS_ADDRESS=disabled:", "ASAN_OPTIONS=detect_leaks=0",
         "HOME=" + (dir_ / "home").string(), "ENV=" + (dir_ / "home/.shrc").string(),
         "TMPDIR=" + (dir_ / "tmp").string(), "SHELL=/bin/sh"},
        game, game / "out.txt", game / "err.txt");
    const int fd = open(started.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string said;
    pollfd ready{fd, POLLIN, 0};
    for (char buffer[64]; said.find('\n') == std::string::npos && poll(&ready, 1, 60'000) > 0;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) said.append(buffer, static_cast<std::size_t>(n));
        if (n <= 0 && (ready.revents & POLLHUP) != 0) break;  // it said nothing
    }
    close(fd);
    const pid_t job = std::atoi(said.c_str());
    ASSERT_GT(job, 1) << "the shell did not start its job: " << readFile(game / "err.txt");
    ASSERT_FALSE(fs::is_empty(dir_ / "tmp")) << "no start-up file while the shell runs";

    server_.kill();
    const std::optional<int> status = program.exitStatus(30s);
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_EQ(*status, 128 + SIGHUP) << readFile(game / "err.txt");
    EXPECT_NE(readFile(game / "err.txt").find("marlovex: the X display is gone"), std::string::npos)
        << readFile(game / "err.txt");
    EXPECT_TRUE(processGone(job)) << "the shell's job outlived it";
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp")) << "the shell's start-up file is left";
    EXPECT_EQ(dumpField(readFile(game / "end.json"), "exitReason").text, "\"signal\"");
    EXPECT_EQ(dumpField(readFile(game / "end.json"), "screenMode").text, "0");
    const std::vector<host::KeyEvent> record = host::loadScript((game / "record.txt").string());
    EXPECT_TRUE(std::any_of(record.begin(), record.end(), [](const host::KeyEvent& e) {
        return host::keyName(e) == "F2";
    })) << readFile(game / "record.txt");
}

}  // namespace
