// The Windows build's marlovex.exe under Wine, driven from Linux: the same
// scripts give the same game on both systems, byte for byte (the state dump,
// the snapshots, the sound, the key record and the score table), and the
// real window under Wine on Xvfb shows the title, takes keys that fire the
// phasers and is no black rectangle. make windows-test names the program in
// MARLOVEX_WINDOWS_BINARY and the prefix in WINEPREFIX.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../support/files.h"
#include "../support/process.h"
#include "../support/window_shot.h"
#include "../support/x_window.h"
#include "../support/xvfb.h"
#include "host/png.h"
#include "host/render.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testsupport::shots;
using testsupport::Child;
using testsupport::onPath;
using testsupport::readFile;

// Under Wine a run takes seconds more than on Linux (Wine's start); a game
// that hangs is still told from one that is slow.
constexpr auto kRunLimit = 120s;

class Wine : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* binary = std::getenv("MARLOVEX_WINDOWS_BINARY");
        const char* prefix = std::getenv("WINEPREFIX");
        if (binary == nullptr || prefix == nullptr || !onPath("wine")) {
            // make windows-test sets them all: there a missing one is a
            // broken set-up, not a reason to pass.
            if (std::getenv("MARLOVEX_WINE_REQUIRED") != nullptr)
                FAIL() << "MARLOVEX_WINDOWS_BINARY, WINEPREFIX or wine is missing";
            GTEST_SKIP() << "no marlovex.exe named (make windows-test runs these)";
        }
        exe_ = binary;
        prefix_ = prefix;
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir_ = fs::temp_directory_path() /
               ("marlovex_wine_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (HasFailure() && !dir_.empty())
            std::printf("wine test files kept in %s\n", dir_.c_str());
        else if (!dir_.empty())
            fs::remove_all(dir_);
    }

    std::vector<std::string> wineEnvironment() const {
        // Wine keeps Windows' names in the Linux file system in the locale's
        // encoding: a UTF-8 one holds every name.
        return {"WINEPREFIX=" + prefix_, "WINEDEBUG=-all",
                "WINEDLLOVERRIDES=mscoree,mshtml=", "LC_ALL=C.UTF-8"};
    }

    // marlovex.exe with these arguments in `cwd`; its exit status.
    std::unique_ptr<Child> startWindows(const std::vector<std::string>& arguments,
                                        const fs::path& cwd,
                                        std::vector<std::string> environment = {}) {
        std::vector<std::string> argv = {"wine", exe_};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        for (const std::string& e : wineEnvironment()) environment.push_back(e);
        return std::make_unique<Child>(argv, environment, cwd, cwd / "stdout.txt",
                                       cwd / "stderr.txt");
    }
    int runWindows(const std::vector<std::string>& arguments, const fs::path& cwd) {
        const std::unique_ptr<Child> child = startWindows(arguments, cwd);
        return child->exitStatus(kRunLimit).value_or(-1);
    }
    int runLinux(const std::vector<std::string>& arguments, const fs::path& cwd) {
        std::vector<std::string> argv = {MARLOVEX_BINARY};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        Child child(argv, {}, cwd, cwd / "stdout.txt", cwd / "stderr.txt");
        return child.exitStatus(kRunLimit).value_or(-1);
    }

    std::string exe_, prefix_;
    fs::path dir_;
};

// --- the same game -------------------------------------------------------

// A key storm of the fight: phasers, photons, the ship up and down, the beam
// and power transfers, from `from` to `to` machine milliseconds.
std::string storm(int from, int to) {
    std::string s;
    for (int t = from; t < to; t += 240) {
        s += std::to_string(t) + " down LCtrl\n" + std::to_string(t + 90) + " up LCtrl\n";
        if (t % 1200 == 0) s += std::to_string(t + 120) + " tap LAlt\n";
        if (t % 2400 == 0)
            s += std::to_string(t + 150) + " down Left\n" + std::to_string(t + 400) + " up Left\n";
        if (t % 3600 == 0)
            s +=
                std::to_string(t + 170) + " down Right\n" + std::to_string(t + 500) + " up Right\n";
        if (t % 9600 == 0) s += std::to_string(t + 200) + " tap Space\n";
        if (t % 15000 == 0) s += std::to_string(t + 210) + " tap PgDn\n";
    }
    return s;
}

struct Scenario {
    const char* name;
    std::vector<std::string> options;  // besides the outputs
    std::string script;
    std::string scoresBefore;  // the table in the directory at the start; empty: none
    std::vector<int> snapshots;
    std::string table;  // the score table the run writes (each PC's speed has its own)
};

std::vector<Scenario> scenarios() {
    const std::string quit = "tap Esc\n";
    return {
        {"TheOpening",
         {"--seed", "1", "--until", "62000"},
         "55000 tap Space\n",
         "",
         {3000, 20000, 40000, 61000},
         ""},
        {"AFightOfSevenMinutes",
         {"--seed", "7", "--skip-opening", "--until", "420000"},
         storm(1000, 400000),
         "",
         {5000, 60000, 200000, 419000},
         ""},
        {"AFastMachineToTheHighScores",
         {"--seed", "11", "--skip-opening", "--speed", "250", "--until", "150000"},
         storm(1000, 80000) + "90000 " + quit +
             "91000 tap y\n101000 type kirk1701\n"
             "131000 tap Space\n141000 tap Space\n",
         "",
         {85000, 120000},
         "scores-speed250.dat"},
        {"AnOldTableAndTheClosingScreen",
         {"--seed", "3", "--clock", "23:59:50", "--skip-opening", "--until", "90000"},
         storm(1000, 30000) + "40000 " + quit +
             "41000 tap y\n51000 type Ab, c\"d!\n"
             "71000 tap Space\n81000 tap Space\n",
         "1200,\"ZAPHOD\"\r\n-5,\"neg\"\r\n0,\"\"\r\n",
         {60000, 89000},
         "scores.dat"},
        {"InstructionsAndTheShellSwitchedOff",
         {"--seed", "5", "--skip-opening", "--no-shell", "--until", "40000"},
         "2000 tap F1\n8000 tap Space\n15000 tap F2\n18000 type eXiT\n19000 tap Enter\n",
         "",
         {5000, 17000, 39000},
         ""},
        {"TheTestCard", {"--test-card", "--until", "3000"}, "", "", {2000}, ""},
    };
}

class SameGame : public Wine, public ::testing::WithParamInterface<Scenario> {};

TEST_P(SameGame, OnWindowsAndOnLinuxByteForByte) {
    const Scenario& c = GetParam();
    std::vector<std::string> arguments = {"--headless", "--no-config", "--dump-state",
                                          "state.json", "--audio-out", "sound.wav",
                                          "--record",   "record.txt"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    if (!c.script.empty()) arguments.insert(arguments.end(), {"--script", "keys.txt"});
    std::vector<std::string> outputs = {"state.json", "sound.wav", "record.txt"};
    for (std::size_t i = 0; i < c.snapshots.size(); ++i) {
        const std::string shot = "shot" + std::to_string(i) + ".png";
        arguments.push_back("--snapshot");
        arguments.push_back(std::to_string(c.snapshots[i]) + ":" + shot);
        outputs.push_back(shot);
    }
    if (!c.table.empty()) outputs.push_back(c.table);
    for (const char* side : {"linux", "windows"}) {
        fs::create_directories(dir_ / side);
        if (!c.script.empty()) std::ofstream(dir_ / side / "keys.txt") << c.script;
        if (!c.scoresBefore.empty())
            std::ofstream(dir_ / side / "scores.dat", std::ios::binary) << c.scoresBefore;
    }
    const int linux = runLinux(arguments, dir_ / "linux");
    const int windows = runWindows(arguments, dir_ / "windows");
    EXPECT_EQ(windows, linux) << readFile(dir_ / "windows/stderr.txt");
    ASSERT_EQ(linux, 0) << readFile(dir_ / "linux/stderr.txt");
    for (const std::string& file : outputs) {
        const std::string expected = readFile(dir_ / "linux" / file);
        EXPECT_FALSE(expected.empty()) << file << " is empty on Linux";
        EXPECT_TRUE(readFile(dir_ / "windows" / file) == expected) << file << " differs";
    }
    // What the program printed (the closing screen's text), in lines of
    // the system's own ends: CR LF on Windows.
    std::string printed = readFile(dir_ / "windows/stdout.txt");
    std::erase(printed, '\r');
    EXPECT_EQ(printed, readFile(dir_ / "linux/stdout.txt"));
}

INSTANTIATE_TEST_SUITE_P(Scripts, SameGame, ::testing::ValuesIn(scenarios()),
                         [](const auto& info) { return std::string(info.param.name); });

// Two games finishing at the same moment in one folder each keep their
// entry: the table's lock holds between two Windows processes.
TEST_F(Wine, TwoGamesFinishingTogetherKeepBothEntries) {
    const auto script = [](const std::string& name) {
        return storm(1000, 20000) + "30000 tap Esc\n31000 tap y\n41000 type " + name +
               "\n61000 tap Space\n71000 tap Space\n";
    };
    std::ofstream(dir_ / "first.txt") << script("Picard");
    std::ofstream(dir_ / "second.txt") << script("Janeway");
    const auto game = [&](const char* keys, int seed) {
        return startWindows({"--headless", "--no-config", "--skip-opening", "--seed",
                             std::to_string(seed), "--script", keys, "--until", "80000"},
                            dir_);
    };
    std::unique_ptr<Child> first = game("first.txt", 21);
    std::unique_ptr<Child> second = game("second.txt", 22);
    EXPECT_EQ(first->exitStatus(kRunLimit), 0);
    EXPECT_EQ(second->exitStatus(kRunLimit), 0);
    const std::string table = readFile(dir_ / "scores.dat");
    // A name is the first eight keys: the Space taps after it fill it up.
    EXPECT_NE(table.find(",\"Picard  \"\r\n"), std::string::npos) << table;
    EXPECT_NE(table.find(",\"Janeway \"\r\n"), std::string::npos) << table;
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 5) << table;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.rfind("scores.dat.", 0) != 0 || name == "scores.dat.lock")
            << "left behind: " << name;
    }
}

// A full disk, made real (as root: a small memory file system in a mount
// namespace of its own) under the table at the rewrite: on both systems the
// same error screen (61) and the old table kept.
TEST_F(Wine, AFullDiskShowsTheSameErrorScreenAndKeepsTheTable) {
    if (::geteuid() != 0 || !onPath("unshare")) GTEST_SKIP() << "needs root for a mount namespace";
    const std::string old = "1200,\"ZAPHOD\"\r\n";
    std::ofstream(dir_ / "keys.txt") << "1000 tap Esc\n2000 tap y\n12000 type kirk1701\n";
    const auto play = [&](const std::string& side, const std::string& program) {
        const fs::path disk = dir_ / side;
        fs::create_directories(disk);
        const std::string script =
            "set -e; mount --make-rprivate /; mount -t tmpfs -o size=32k tmpfs '" + disk.string() +
            "'; cd '" + disk.string() + "'; printf '1200,\"ZAPHOD\"\\r\\n' > scores.dat; i=0; " +
            "while dd if=/dev/zero of=filler.$i bs=4096 count=1 2>/dev/null; do i=$((i+1)); "
            "done; " +
            program + " --headless --no-config --skip-opening --script '" +
            (dir_ / "keys.txt").string() + "' --until 40000 --snapshot 39000:'" +
            (dir_ / (side + ".png")).string() + "' --dump-state '" +
            (dir_ / (side + ".json")).string() + "' >/dev/null 2>'" +
            (dir_ / (side + ".err")).string() +
            "'; cat scores.dat; if command -v wineserver >/dev/null; then wineserver -w; fi";
        std::ofstream(dir_ / (side + ".sh")) << script;
        bool ok = false;
        const std::string table =
            testsupport::runCommand("WINEPREFIX='" + prefix_ + "' WINEDEBUG=-all unshare -m sh '" +
                                        (dir_ / (side + ".sh")).string() + "' 2>&1",
                                    &ok);
        EXPECT_TRUE(ok) << side << ": " << table << readFile(dir_ / (side + ".err"));
        return table;
    };
    const std::string onLinux = play("linux", std::string("'") + MARLOVEX_BINARY + "'");
    // Wine's server opens files too: it must be one started inside the
    // namespace, which sees the full disk, and it must end there. Every run
    // before this one has ended; their server goes a moment after.
    testsupport::runCommand("WINEPREFIX='" + prefix_ + "' wineserver -w");
    const std::string onWindows = play("windows", "wineserver -w; wine '" + exe_ + "'");
    EXPECT_EQ(onLinux, old);
    EXPECT_EQ(onWindows, old);
    const std::string state = readFile(dir_ / "windows.json");
    EXPECT_NE(state.find("\"screenMode\": 0,"), std::string::npos) << state;
    EXPECT_EQ(state, readFile(dir_ / "linux.json"));
    const std::string screen = readFile(dir_ / "windows.png");
    EXPECT_FALSE(screen.empty());
    EXPECT_TRUE(screen == readFile(dir_ / "linux.png")) << "the error screens differ";
}

// --- the window ------------------------------------------------------------

class WineWindow : public Wine {
  protected:
    void SetUp() override {
        Wine::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!onPath("Xvfb") || !onPath("xdotool") || !onPath("xwd")) {
            if (std::getenv("MARLOVEX_WINE_REQUIRED") != nullptr)
                FAIL() << "Xvfb, xdotool or xwd is not installed";
            GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
        }
        win_.display = server_.start();
        ASSERT_TRUE(win_.display) << "Xvfb did not start";
        win_.shotFile = dir_ / "shot.xwd";
        // Wine's desktop is made with its server: a server still there from
        // a run without a display would give the window none. Every run
        // before this one has ended; the server goes a moment after.
        testsupport::runCommand("WINEPREFIX='" + prefix_ + "' wineserver -w");
    }

    std::unique_ptr<Child> startWindow(const std::vector<std::string>& arguments) {
        return startWindows(arguments, dir_, {"DISPLAY=" + *win_.display, "SDL_AUDIODRIVER=dummy"});
    }

    // The window as a PNG where make windows-test asks for one
    // (MARLOVEX_WINE_SCREENSHOT), for people to look at.
    void keepScreenshot(const Shot& shot) const {
        const char* path = std::getenv("MARLOVEX_WINE_SCREENSHOT");
        if (path == nullptr || shot.width == 0) return;
        host::Image image;
        image.width = shot.width;
        image.height = shot.height;
        image.rgb = shot.rgb;
        host::writePng(path, image);
    }

    testsupport::Xvfb server_;
    testsupport::XWindow win_;
};

// The options a record's header names for its replay ("replay with:
// marlovex OPTIONS --script FILE").
std::vector<std::string> replayOptions(const std::string& record) {
    const std::size_t from = record.find("--headless");
    const std::size_t to = record.find(" --script", from);
    if (from == std::string::npos || to == std::string::npos) return {};
    std::vector<std::string> options;
    std::istringstream words(record.substr(from, to - from));
    for (std::string word; words >> word;) options.push_back(word);
    return options;
}

bool notBlack(const Shot& s) {
    int lit = 0;
    for (std::uint32_t rgb : s.rgb) lit += rgb != 0;
    return s.width >= 640 && s.height >= 480 && lit > 2000;
}

TEST_F(WineWindow, ShowsTheTitleUnderItsName) {
    const std::unique_ptr<Child> game = startWindow({"--no-config", "--mute"});
    ASSERT_TRUE(win_.find(60s, "--onlyvisible"))
        << "no window named MARLOVEX: " << readFile(dir_ / "stderr.txt");
    EXPECT_EQ(win_.x("xdotool getwindowname " + win_.id), "MARLOVEX\n");
    EXPECT_TRUE(win_.await(titleShown, 60s, "the title's logo"));
    EXPECT_TRUE(notBlack(win_.last));
}

// Keys by their X keycodes (evdev): 37 left Ctrl. The record of the window's
// keys, replayed headless by the Linux build, gives the very game the window
// played.
TEST_F(WineWindow, KeysFireThePhasers) {
    const std::unique_ptr<Child> game =
        startWindow({"--no-config", "--mute", "--skip-opening", "--seed", "13", "--until", "40000",
                     "--dump-state", "state.json", "--record", "record.txt"});
    ASSERT_TRUE(win_.find(60s, "--onlyvisible"))
        << "no window named MARLOVEX: " << readFile(dir_ / "stderr.txt");
    // The level's start fills the phasers: the shots come after its box.
    ASSERT_TRUE(win_.await(levelBoxShown, 60s, "the level's box"));
    ASSERT_TRUE(win_.await([](const Shot& s) { return panelShown(s) && !levelBoxShown(s); }, 30s,
                           "the play screen after the level's box"));
    EXPECT_TRUE(notBlack(win_.last));
    keepScreenshot(win_.last);
    win_.x("xdotool windowfocus --sync " + win_.id);
    // Presses while the enemy attacks are lost, as on the old PC; held, the
    // key repeats and fires again and again. Ten holds of a second and a
    // half over twenty seconds meet the fight between its attacks.
    for (int hold = 0; hold < 10; ++hold) win_.x("xdotool keydown 37 sleep 1.5 keyup 37 sleep 0.5");
    ASSERT_EQ(game->exitStatus(kRunLimit), 0) << readFile(dir_ / "stderr.txt");
    const std::string state = readFile(dir_ / "state.json");
    const std::string record = readFile(dir_ / "record.txt");
    // The holds: when the key went down and when it came up.
    std::vector<std::pair<double, double>> holds;
    for (std::size_t at = record.find(" down LCtrl"); at != std::string::npos;
         at = record.find(" down LCtrl", at + 1)) {
        const std::size_t up = record.find(" up LCtrl", at);
        if (up == std::string::npos) break;
        holds.emplace_back(std::stod(record.substr(record.rfind('\n', at) + 1)),
                           std::stod(record.substr(record.rfind('\n', up) + 1)));
    }
    ASSERT_FALSE(holds.empty()) << record;
    // The replay of the record: the same game to its end, and the phasers
    // fired while the key was held.
    fs::create_directories(dir_ / "replay");
    fs::copy_file(dir_ / "record.txt", dir_ / "replay/record.txt");
    const std::vector<std::string> options = replayOptions(record);
    ASSERT_FALSE(options.empty()) << record;
    const auto replayUntil = [&](double ms) {
        std::vector<std::string> replay = options;
        replay.insert(replay.end(), {"--script", "record.txt", "--until", std::to_string(ms),
                                     "--dump-state", "state.json"});
        EXPECT_EQ(runLinux(replay, dir_ / "replay"), 0) << readFile(dir_ / "replay/stderr.txt");
        return readFile(dir_ / "replay/state.json");
    };
    EXPECT_EQ(replayUntil(40000), state);
    const auto phasers = [](const std::string& json) {
        const std::size_t at = json.find("\"phaserPower\": ");
        return at == std::string::npos ? -1.0 : std::stod(json.substr(at + 15));
    };
    // The phasers' power is whole (100 or 200) when a level fills it, and
    // only a shot takes from it (each 0.63): a power that is not whole
    // after a hold is a shot fired since the last fill.
    int fired = 0;
    for (const auto& hold : holds) {
        const double after = phasers(replayUntil(hold.second + 400));
        fired += after > 0 && after != std::round(after);
    }
    EXPECT_GE(fired, 1) << "none of the " << holds.size() << " holds fired the phasers";
}

// Ctrl+C (Wine hands the console program a SIGINT as its Ctrl+C event) ends
// the game in good order, as SIGINT does on Linux: status 130, the state
// dumped, the key record whole.
TEST_F(WineWindow, CtrlCEndsTheGameAsSigintDoes) {
    const std::unique_ptr<Child> game =
        startWindow({"--no-config", "--mute", "--skip-opening", "--dump-state", "state.json",
                     "--record", "record.txt"});
    ASSERT_TRUE(win_.find(60s, "--onlyvisible"))
        << "no window named MARLOVEX: " << readFile(dir_ / "stderr.txt");
    ASSERT_TRUE(win_.await(panelShown, 60s, "the play screen's panel"));
    ::kill(game->pid(), SIGINT);
    EXPECT_EQ(game->exitStatus(kRunLimit), 130) << readFile(dir_ / "stderr.txt");
    const std::string state = readFile(dir_ / "state.json");
    EXPECT_NE(state.find("\"exitReason\": \"signal\""), std::string::npos) << state;
    EXPECT_EQ(readFile(dir_ / "record.txt").rfind("# marlovex ", 0), 0u);
}

}  // namespace
