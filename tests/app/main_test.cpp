// The command line, and whole runs of the real program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "../support/files.h"
#include "app/options.h"
#include "flow/game_state.h"
#include "host/script.h"

namespace {

namespace fs = std::filesystem;

TEST(Options, ParseIntoTheirFields) {
    Options o =
        parseOptions({"--headless", "--seed=42", "--clock", "01:02:03", "--snapshot", "1.5:a.png",
                      "--snapshot=20:b.png", "--until", "90000", "--speed", "250", "--script",
                      "s.txt", "--record=r.txt", "--mute", "--no-shell"});
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.clock, 3723.0);
    ASSERT_EQ(o.snapshots.size(), 2u);
    EXPECT_EQ(o.snapshots[0].at, 1'500'000);
    EXPECT_EQ(o.snapshots[0].path, "a.png");
    EXPECT_EQ(o.snapshots[1].path, "b.png");
    EXPECT_EQ(o.until, 90'000'000'000);
    EXPECT_EQ(o.speedPercent, 250);
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_EQ(o.record, "r.txt");
    EXPECT_TRUE(o.mute);
    EXPECT_TRUE(o.noShell);
    EXPECT_FALSE(o.fullscreen);
    EXPECT_FALSE(parseOptions({"--headless"}).noShell);
    EXPECT_EQ(o.volumePercent, 100);
    EXPECT_FALSE(o.noPauseOnFocusLoss);
}

TEST(Options, WindowConveniences) {
    Options o = parseOptions({"--volume", "35", "--no-pause-on-focus-loss", "--map", "Z=LCtrl",
                              "--map=X=LAlt", "--map", "PadY=Space", "--map", "Z=Esc"});
    EXPECT_EQ(o.volumePercent, 35);
    EXPECT_TRUE(o.noPauseOnFocusLoss);
    EXPECT_EQ(host::keyName(*o.keyMap.key(*host::keyByName("Z"))), "Esc");
    EXPECT_EQ(host::keyName(*o.keyMap.key(*host::keyByName("X"))), "LAlt");
    EXPECT_EQ(host::keyName(*o.keyMap.pad(host::PadControl::Y)), "Space");
    EXPECT_EQ(parseOptions({"--volume=0"}).volumePercent, 0);
}

// Runs the program; gives its exit status, and its stdout and stderr.
struct Outcome {
    int status = -1;
    std::string out, err;
};

class Program : public ::testing::Test {
  protected:
    void SetUp() override {
        // A parameterised test's name ends in "/N": one directory, not two.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir = fs::temp_directory_path() /
              ("marlovex_main_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The program never sees the developer's own config file: its config
    // home and its home are inside the test's directory (config/ and home/).
    Outcome run(const std::string& arguments, const std::string& environment = "") {
        const std::string cmd = "cd '" + dir.string() + "' && XDG_CONFIG_HOME='" +
                                (dir / "config").string() + "' HOME='" + (dir / "home").string() +
                                "' " + environment + " '" + MARLOVEX_BINARY + "' " + arguments +
                                " >out.txt 2>err.txt";
        Outcome r;
        int raw = std::system(cmd.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = read("out.txt");
        r.err = read("err.txt");
        return r;
    }
    std::string read(const std::string& name) { return testsupport::readFile(dir / name); }
    void write(const std::string& name, const std::string& text) {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    bool exists(const std::string& name) { return fs::exists(dir / name); }

    fs::path dir;
};

struct BadCommand {
    const char* arguments;
    const char* message;
};

class BadCommands : public Program, public ::testing::WithParamInterface<BadCommand> {};

TEST_P(BadCommands, NameTheOptionAndRunNothing) {
    Outcome r = run(std::string("--headless --dump-state d.json ") + GetParam().arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(exists("d.json")) << "the game ran";
}

INSTANTIATE_TEST_SUITE_P(
    Main, BadCommands,
    ::testing::Values(
        BadCommand{"--speed 0", "--speed expects a percentage"},
        BadCommand{"--difficulty hard --speed 150",
                   "--difficulty and --speed both choose the PC's speed"},
        BadCommand{"--speed=90 --difficulty=easy",
                   "--difficulty and --speed both choose the PC's speed"},
        BadCommand{"--difficulty nightmare",
                   "--difficulty expects one of easy, normal, hard, expert, not 'nightmare'"},
        BadCommand{"--clock 24:00:00", "--clock expects a time of day HH:MM:SS"},
        BadCommand{"--seed -1", "--seed expects a whole number"},
        BadCommand{"--snapshot 100", "--snapshot expects MS:FILE.png"},
        BadCommand{"--until soon", "--until expects machine milliseconds"},
        BadCommand{"--scale", "--scale needs a value"},
        BadCommand{"--fullscreen=1", "--fullscreen takes no value"},
        BadCommand{"--volume 101", "--volume expects a percentage from 0 to 100"},
        BadCommand{"--volume loud", "--volume expects a percentage from 0 to 100"},
        BadCommand{"--map Z=Laser", "--map Z=Laser: unknown PC key 'Laser'"},
        BadCommand{"--map Joy=LCtrl", "--map Joy=LCtrl: unknown host key 'Joy'"},
        BadCommand{"--map LCtrl", "--map LCtrl: expected HOST=PC"},
        BadCommand{"--no-pause-on-focus-loss=1", "--no-pause-on-focus-loss takes no value"},
        BadCommand{"--frobnicate", "unknown option --frobnicate"},
        BadCommand{"play", "unexpected argument 'play'"},
        BadCommand{"--script missing.txt", "cannot read the script missing.txt"},
        BadCommand{"--record /nonexistent/dir/r.txt", "--record: cannot write"},
        // Every output is looked at before the game starts.
        BadCommand{"--dump-state /nope/x.json",
                   "--dump-state: cannot write /nope/x.json: there is no "
                   "directory /nope"},
        BadCommand{"--snapshot 100:/nope/a.png", "--snapshot: cannot write /nope/a.png"},
        BadCommand{"--audio-out .", "--audio-out: cannot write .: that is a directory"},
        BadCommand{"--record /dev/full",
                   "--record: cannot write /dev/full: that is not a regular file"},
        // A script that cannot be read says why.
        BadCommand{"--script /tmp", "cannot read the script /tmp: Is a directory"},
        BadCommand{"--script /proc/self/mem",
                   "cannot read the script /proc/self/mem: Input/output error"},
        BadCommand{"--script /dev/zero",
                   "cannot read the script /dev/zero: it is larger than 64 MiB"},
        // A file option with an empty name names no file: it is not taken
        // for the option not given.
        BadCommand{"--config ''", "--config expects a file name, not ''"},
        BadCommand{"--config=", "--config expects a file name, not ''"},
        BadCommand{"--record ''", "--record expects a file name, not ''"},
        BadCommand{"--dump-state ''", "--dump-state expects a file name, not ''"},
        BadCommand{"--audio-out=", "--audio-out expects a file name, not ''"},
        BadCommand{"--script ''", "--script expects a file name, not ''"},
        // No option takes a sign, "-0" no more than "-1".
        BadCommand{"--volume -0", "--volume expects a percentage from 0 to 100, not '-0'"},
        BadCommand{"--scale +2", "--scale expects a whole number from 1 to 16, not '+2'"},
        BadCommand{"--clock -1:00:00", "--clock expects a time of day HH:MM:SS, not '-1:00:00'"},
        // One file for two things: the later would overwrite the earlier.
        BadCommand{"--record d.json",
                   "--record and --dump-state name the same file, d.json: every output needs a "
                   "file of its own"},
        BadCommand{"--audio-out ./d.json", "--audio-out and --dump-state name the same file"},
        BadCommand{"--record \"$PWD/d.json\"", "--record and --dump-state name the same file"},
        BadCommand{"--snapshot 10:a.png --snapshot 20:a.png",
                   "two --snapshot options name the same file, a.png"},
        BadCommand{"--record scores.dat",
                   "--record scores.dat names the high score table: it would be overwritten"},
        BadCommand{"--audio-out SCORES.DAT", "--audio-out SCORES.DAT names the high score table"},
        BadCommand{"--scores t.dat --snapshot 5:t.dat",
                   "--snapshot t.dat names the high score table"},
        BadCommand{"--script keys.txt --record keys.txt",
                   "--record keys.txt names the --script file: it would be overwritten"},
        // A name from the command line is quoted short and escaped.
        BadCommand{"--map \"Z=$(printf 'A%.0s' $(seq 100000))\"",
                   "--map Z=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA...: unknown PC key "
                   "'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA...'"},
        BadCommand{"--map \"$(printf 'Z=\\033[2J\\001')\"",
                   "--map Z=\\x1B[2J\\x01: unknown PC key '\\x1B[2J\\x01'"}));

// An output that exists read-only is its owner's to keep, for every option.
TEST_F(Program, AReadOnlyOutputIsRefusedAndKept) {
    for (const char* option : {"--audio-out", "--dump-state", "--record", "--snapshot 10:"}) {
        write("kept.out", "keep me");
        fs::permissions(dir / "kept.out", fs::perms::owner_read | fs::perms::group_read);
        std::string argument = option;
        argument += argument.back() == ':' ? "kept.out" : " kept.out";
        Outcome r = run("--headless --test-card " + argument);
        EXPECT_EQ(r.status, 2) << option;
        EXPECT_NE(r.err.find("cannot write kept.out: the file is read-only"), std::string::npos)
            << r.err;
        EXPECT_EQ(read("kept.out"), "keep me") << option;
        fs::remove(dir / "kept.out");
    }
}

// The file size limit stands in for a full disk (SIGXFSZ ignored, each write
// past it fails): the failure is a message and status 1, the old file stays
// and no temporary file is left.
TEST_F(Program, AnOutputThatCannotBeWrittenIsAnErrorAndTheOldFileStays) {
    write("a.wav", "old sound");
    Outcome r = run("--headless --test-card --audio-out a.wav --dump-state d.json",
                    "trap '' XFSZ; ulimit -f 8;");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("marlovex: --audio-out: cannot write a.wav: File too large"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(read("a.wav"), "old sound");
    EXPECT_TRUE(exists("d.json")) << "the other outputs are still written";
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "a.wav" || name == "d.json" || name == "out.txt" || name == "err.txt")
            << name;
    }
}

// A snapshot the run did not live to take is named with the time it was due
// and the time the run ended, and is an output that could not be written;
// one that could not be written says why, once, and is not reported as
// missed.
TEST_F(Program, SnapshotsThatWereNotTaken) {
    Outcome r =
        run("--headless --test-card --until 40 --snapshot 40:end.png --snapshot 60000:late.png");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(exists("end.png"));
    EXPECT_FALSE(exists("late.png"));
    const std::string said = "marlovex: no snapshot late.png: the run ended at ";
    ASSERT_EQ(r.err.rfind(said, 0), 0u) << r.err;
    EXPECT_LT(std::strtod(r.err.c_str() + said.size(), nullptr), 60000.0) << r.err;
    EXPECT_EQ(r.err.substr(r.err.find(" ms, ")), " ms, before 60000 ms\n") << r.err;

    Outcome failed =
        run("--headless --test-card --snapshot 10:a.png", "trap '' XFSZ; ulimit -f 1;");
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "marlovex: cannot write a.png: File too large\n");
    EXPECT_FALSE(exists("a.png"));
}

TEST_F(Program, BadScriptLineIsNamedAndNothingRuns) {
    write("keys.txt", "# keys\n100 tap Space\n200 smash Esc\n");
    Outcome r = run("--headless --script keys.txt --dump-state d.json");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("keys.txt line 3: expected down, up, tap or type, found 'smash'"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(exists("d.json"));
}

TEST_F(Program, HelpAndVersion) {
    Outcome help = run("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--headless",
                               "--script",
                               "--record",
                               "--seed",
                               "--clock",
                               "--snapshot",
                               "--audio-out",
                               "--until",
                               "--dump-state",
                               "--speed",
                               "--difficulty",
                               "--scale",
                               "--integer-scaling",
                               "--fullscreen",
                               "--mute",
                               "--no-shell",
                               "--skip-opening",
                               "--config",
                               "--no-config",
                               "~/.config/marlovex/marlovex.conf",
                               "--volume",
                               "--map",
                               "--no-pause-on-focus-loss"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    Outcome version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "marlovex " MARLOVEX_VERSION "\n");
}

TEST_F(Program, WithoutADisplayTheWindowPointsToHeadless) {
    Outcome r = run("", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(r.status, 1);
    // The display libraries may say their piece first; ours is one line.
    std::size_t last = r.err.rfind('\n', r.err.size() - 2);
    std::string line = r.err.substr(last == std::string::npos ? 0 : last + 1);
    EXPECT_NE(line.find("--headless"), std::string::npos) << r.err;
    EXPECT_EQ(line.back(), '\n');
}

TEST_F(Program, StateDumpHasEveryFieldByName) {
    Outcome r = run("--headless --test-card --dump-state d.json");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string json = read("d.json");
    forEachGameField(GameState{}, [&](const char* name, const auto&) {
        EXPECT_NE(json.find("\n  \"" + std::string(name) + "\": "), std::string::npos) << name;
    });
    for (const char* buffer : {"playerShipImage", "enemyShipImage", "blankImage"})
        EXPECT_EQ(json.find(buffer), std::string::npos) << "image buffers are left out";
    EXPECT_NE(json.find("\"screenMode\": 12,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"exitReason\": \"program-end\"\n}"), std::string::npos) << json;
    EXPECT_EQ(json.find("\"machineTimeMs\": 0,"), std::string::npos) << "drawing took no time";
}

// The machine time a state dump gives, in milliseconds.
double dumpedTime(const std::string& json) {
    const std::string key = "\"machineTimeMs\": ";
    std::size_t at = json.find(key);
    return at == std::string::npos ? -1 : std::strtod(json.c_str() + at + key.size(), nullptr);
}

// The test card takes a good many milliseconds to draw: these runs end in the
// middle of it.
class CardRun : public Program {
  protected:
    double wholeCard() {
        Outcome r = run("--headless --test-card --dump-state whole.json");
        EXPECT_EQ(r.status, 0) << r.err;
        return dumpedTime(read("whole.json"));
    }
};

TEST_F(CardRun, UntilEndsTheRunThere) {
    const double whole = wholeCard();
    Outcome r = run("--headless --test-card --until 50.5 --dump-state d.json");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string json = read("d.json");
    EXPECT_NE(json.find("\"exitReason\": \"until\""), std::string::npos) << json;
    EXPECT_GE(dumpedTime(json), 50.5);
    EXPECT_LT(dumpedTime(json), whole);
}

TEST_F(CardRun, WaitingForAKeyWithTheScriptSpentEndsTheRun) {
    const double whole = wholeCard();
    write("keys.txt", "10 down Pause\n");  // the machine then waits for a key
    Outcome r = run("--headless --test-card --script keys.txt --dump-state d.json");
    EXPECT_EQ(r.status, 3) << r.err;
    const std::string json = read("d.json");
    EXPECT_NE(json.find("\"exitReason\": \"script-exhausted\""), std::string::npos) << json;
    EXPECT_LT(dumpedTime(json), whole);
}

TEST_F(Program, AudioOutHoldsTheWholeRun) {
    Outcome r = run("--headless --test-card --audio-out a.wav --dump-state d.json");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string wav = read("a.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 4), "WAVE");
    const double samples = dumpedTime(read("d.json")) * 48;  // 48 kHz, 16-bit mono
    EXPECT_NEAR(static_cast<double>(wav.size() - 44) / 2, samples, 1.0);
}

// A run is a function of the script: twice the same script gives the same
// state and the same screens, byte for byte; and a recorded run replays to
// the same end.
TEST_F(Program, SameScriptSameRun) {
    write("keys.txt",
          "500 tap Space\n1200 tap Esc\n1300 tap n\n3000 down Left\n3400 up Left\n"
          "4000 tap LCtrl\n4100 tap LAlt\n9000 tap Right\n");
    const std::string args =
        "--headless --script keys.txt --until 20000 --snapshot 2500:a.png --snapshot 12000:b.png";
    Outcome first = run(args + " --dump-state d1.json --record rec.txt");
    ASSERT_LE(first.status, 3) << first.err;
    const std::string a = read("a.png"), b = read("b.png");
    Outcome second = run(args + " --dump-state d2.json");
    EXPECT_EQ(first.status, second.status);
    EXPECT_EQ(read("d1.json"), read("d2.json"));
    EXPECT_EQ(read("a.png"), a);
    EXPECT_EQ(read("b.png"), b);

    Outcome replay = run("--headless --until 20000 --script rec.txt --dump-state d3.json");
    EXPECT_EQ(replay.status, first.status) << replay.err;
    EXPECT_EQ(read("d3.json"), read("d1.json"));
}

// The config file, read by the real program from its config home or its
// home, as a player has it. The opening shows whether it was read: a run that
// skips it stands in the first level by ten seconds of machine time (its
// enemy's damage limit is set), a whole opening is still showing its title
// then, with its tunes of fixed length still to play.
struct ConfigRun {
    const char* label;
    std::vector<std::pair<std::string, std::string>> files;  // path in the test's directory, text
    std::string environment;
    std::string arguments;
    bool skipped;
};
void PrintTo(const ConfigRun& c, std::ostream* os) {
    *os << c.label;
}

class ConfigRuns : public Program, public ::testing::WithParamInterface<ConfigRun> {};

TEST_P(ConfigRuns, TheConfigFileFillsInTheCommandLine) {
    for (const auto& [path, text] : GetParam().files) write(path, text);
    Outcome r = run("--headless --until 10000 --dump-state d.json " + GetParam().arguments,
                    GetParam().environment);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string json = read("d.json");
    EXPECT_NE(
        json.find(GetParam().skipped ? "\"enemyDamageLimit\": 6," : "\"enemyDamageLimit\": 0,"),
        std::string::npos)
        << json;
}

const std::string kUsual = "config/marlovex/marlovex.conf";
const std::string kHomes = "home/.config/marlovex/marlovex.conf";

INSTANTIATE_TEST_SUITE_P(
    Main, ConfigRuns,
    ::testing::Values(
        ConfigRun{"no_file", {}, "", "", false},
        ConfigRun{"the_command_line_alone", {}, "", "--skip-opening", true},
        ConfigRun{"the_usual_file", {{kUsual, "# mine\nskip-opening\n"}}, "", "", true},
        ConfigRun{"the_command_line_wins",
                  {{kUsual, "skip-opening = true\n"}},
                  "",
                  "--skip-opening=false",
                  false},
        ConfigRun{"no_config", {{kUsual, "skip-opening\n"}}, "", "--no-config", false},
        ConfigRun{"the_homes_file_without_a_config_home",
                  {{kHomes, "skip-opening\n"}},
                  "env -u XDG_CONFIG_HOME",
                  "",
                  true},
        ConfigRun{"the_config_home_before_the_home",
                  {{kHomes, "skip-opening\n"}, {kUsual, "skip-opening = false\n"}},
                  "",
                  "",
                  false},
        ConfigRun{"another_file",
                  {{kUsual, "skip-opening = false\n"}, {"mine.conf", "skip-opening\n"}},
                  "",
                  "--config mine.conf",
                  true}));

TEST_F(Program, ABadConfigFileIsNamedAndNothingRuns) {
    struct Case {
        const char* file;  // the usual file's text, or none
        const char* arguments;
        std::string message;  // the whole of stderr
    };
    const std::string usual = (dir / kUsual).string();
    const Case cases[] = {
        {"# mine\nmute\nscale = 99\n", "",
         "marlovex: " + usual + " line 3: scale expects a whole number from 1 to 16, not '99'\n"},
        {"script = keys.txt\n", "",
         "marlovex: " + usual +
             " line 1: script is for the command line only, not for a config "
             "file\n"},
        {nullptr, "--config missing.conf",
         "marlovex: cannot read the config file missing.conf: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        fs::remove(dir / kUsual);
        if (c.file) write(kUsual, c.file);
        Outcome r = run(std::string("--headless --dump-state d.json ") + c.arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.message);
        EXPECT_FALSE(exists("d.json")) << "the game ran";
    }
}

// Only a regular file of at most a mebibyte is read as the config file,
// and at once: a link to an endless device, a pipe (which would wait for a
// writer), a file too large or one whose reading fails is named with the
// reason, and nothing runs.
TEST_F(Program, AConfigFileIsReadOnlyWhenItIsAPlainFileOfAtMostAMebibyte) {
    struct Case {
        const char* label;
        std::function<void(const fs::path&)> make;  // the usual file
        std::string arguments;
        std::string file;  // as the message names it; empty: the usual file
        std::string reason;
    };
    const Case cases[] = {
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "",
         "", "it is not a regular file"},
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "", "",
         "it is not a regular file"},
        {"a directory", [](const fs::path& p) { fs::create_directories(p); }, "", "",
         "it is a directory"},
        {"a comment line over a mebibyte",
         [](const fs::path& p) {
             std::ofstream(p, std::ios::binary) << "# " << std::string(1 << 20, 'x') << "\n";
         },
         "", "", "it is larger than 1 MiB: not a config file"},
        {"a file whose reading fails", nullptr, "--config /proc/self/mem", "/proc/self/mem",
         "Input/output error"},
        {"a link to nothing", [](const fs::path& p) { fs::create_symlink("nowhere", p); }, "", "",
         "No such file or directory"},
    };
    const fs::path usual = dir / kUsual;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(usual);
        fs::create_directories(usual.parent_path());
        if (c.make) c.make(usual);
        Outcome r = run("--headless --dump-state d.json " + c.arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "marlovex: cannot read the config file " +
                             (c.file.empty() ? usual.string() : c.file) + ": " + c.reason + "\n");
        EXPECT_FALSE(exists("d.json")) << "the game ran";
    }
    // A config file of exactly a mebibyte is still one.
    fs::remove_all(usual);
    std::ofstream(usual, std::ios::binary)
        << "skip-opening\n# " << std::string((1 << 20) - 16, 'x') << "\n";
    ASSERT_EQ(fs::file_size(usual), 1u << 20);
    Outcome r = run("--headless --until 10000 --dump-state d.json");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read("d.json").find("\"enemyDamageLimit\": 6,"), std::string::npos);
}

// A record names everything that shaped its run, wherever it came from, and
// leaves the replaying player's own config file out of the replay.
TEST_F(Program, ARecordReplaysWithoutTheReplayersConfigFile) {
    struct Case {
        const char* recorded;  // the recording player's config file
        const char* replayed;  // the replaying player's
        const char* options;   // what the record's first lines say to replay it with
    };
    const Case cases[] = {
        {"skip-opening\n", "skip-opening = false\n",
         "--headless --no-config --clock 12:00:00 --speed 125 --skip-opening"},
        {"# the whole opening\n", "skip-opening\n",
         "--headless --no-config --clock 12:00:00 --speed 125"},
        {"difficulty = hard\n", "difficulty = easy\n",
         "--headless --no-config --clock 12:00:00 --speed 150"},
    };
    write("keys.txt",
          "2000 down Right\n2600 up Right\n9000 tap LCtrl\n9500 tap LCtrl\n"
          "11000 tap LAlt\n11500 tap LAlt\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        write(kUsual, c.recorded);
        Outcome first =
            run("--headless --script keys.txt --until 16000 --record rec.txt --dump-state d1.json");
        ASSERT_EQ(first.status, 0) << first.err;
        const std::string record = read("rec.txt");
        const std::string head = "# replay with: marlovex ";
        const std::size_t from = record.find(head), to = record.find(" --script ", from);
        ASSERT_NE(from, std::string::npos) << record;
        ASSERT_NE(to, std::string::npos) << record;
        const std::string options = record.substr(from + head.size(), to - from - head.size());
        EXPECT_EQ(options, c.options);

        write(kUsual, c.replayed);
        Outcome replay = run(options + " --script rec.txt --until 16000 --dump-state d2.json");
        ASSERT_EQ(replay.status, 0) << replay.err;
        EXPECT_EQ(read("d2.json"), read("d1.json"));
    }
}

// A script that quits at once and keeps typing Esc and y (the name), with
// more lines of its own, as (machine ms, event).
std::string quittingKeys(std::vector<std::pair<int, std::string>> lines) {
    for (int s = 1; s <= 60; ++s) {
        lines.push_back({s * 1000, "tap Esc"});
        lines.push_back({s * 1000 + 500, "type y"});
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string keys;
    for (const auto& [at, what] : lines) keys += std::to_string(at) + " " + what + "\n";
    return keys;
}

// SIGTERM, SIGHUP and SIGINT, sent to the real program by the shell it
// runs (its parent): the run ends at its next sync with 128 + the signal,
// the shell's session and its start-up file are gone, and the score table is
// whole. The script quits at once and keeps typing the name; F2 pressed
// early opens the shell at the high score screen, after the table was read
// and before the new one is written; pressed late, after it was written.
TEST_F(Program, StopSignalsEndTheRunInGoodOrder) {
    struct Case {
        const char* label;
        const char* f2;    // when F2 is pressed
        const char* stop;  // what the shell's start-up does
        int status;
        bool tableWritten;
    };
    const Case cases[] = {
        {"SIGTERM before the table is written", "3000", "kill -TERM $PPID", 128 + SIGTERM, false},
        {"SIGHUP before the table is written", "3000", "kill -HUP $PPID", 128 + SIGHUP, false},
        {"SIGINT before the table is written", "3000", "kill -INT $PPID", 128 + SIGINT, false},
        {"SIGTERM after the table is written", "57500", "kill -TERM $PPID", 128 + SIGTERM, true},
        {"no signal, the shell exits", "57500", "exit", 0, true},
    };
    const std::string oldTable = [] {
        std::string t;
        for (int i = 0; i < 5; ++i) t += "0,\"" + std::string(8, '\xB1') + "\"\r\n";
        return t;
    }();
    std::string writtenTable;  // what the game that is not stopped writes
    for (auto c = std::rbegin(cases); c != std::rend(cases); ++c) {
        fs::remove_all(dir);
        fs::create_directories(dir / "home");
        fs::create_directories(dir / "tmp");
        write("scores.dat", oldTable);
        write("keys.txt", quittingKeys({{std::atoi(c->f2), "tap F2"}}));
        write("home/.shrc",
              "sleep 1000 & echo $! > \"$HOME/job.pid\"\n" + std::string(c->stop) + "\n");
        const std::string home = (dir / "home").string();
        // The script's times are the reference machine's (whose table,
        // at a speed no difficulty names, is named here).
        Outcome r =
            run("--headless --speed 100 --scores scores.dat --script keys.txt "
                "--dump-state d.json",
                "env HOME='" + home + "' ENV='" + home + "/.shrc' TMPDIR='" +
                    (dir / "tmp").string() + "' SHELL=/bin/sh");
        EXPECT_EQ(r.status, c->status) << c->label << ": " << r.err;
        const std::string table = read("scores.dat");
        if (c->status == 0) {
            writtenTable = table;
            EXPECT_NE(table, oldTable) << "the game wrote its table";
        } else {
            EXPECT_NE(read("d.json").find("\"exitReason\": \"signal\""), std::string::npos)
                << c->label;
            EXPECT_EQ(table, c->tableWritten ? writtenTable : oldTable) << c->label;
        }
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.rfind("scores.dat.", 0), std::string::npos) << c->label << ": " << name;
        }
        EXPECT_TRUE(fs::is_empty(dir / "tmp")) << c->label << ": the shell's start-up file";
        const std::string job = read("home/job.pid");
        ASSERT_FALSE(job.empty()) << c->label << ": the shell ran";
        const std::string stat =
            testsupport::readFile("/proc/" + std::to_string(std::atoi(job.c_str())) + "/stat");
        EXPECT_TRUE(stat.empty() || stat.find(") Z ") != std::string::npos)
            << c->label << ": the shell's job is still there: " << stat;
    }
}

// --no-shell: F2 (pressed early, it comes at the high score screen) starts
// no process, and the keys typed there (the script's y's, then EXIT, after
// the script's last key) go nowhere but into its line. EXIT returns to the
// game, which goes on to its end; without EXIT the run waits on the text
// screen.
TEST_F(Program, NoShellStartsNoProcessAndExitReturns) {
    for (bool typeExit : {true, false}) {
        fs::remove_all(dir);
        fs::create_directories(dir / "home");
        fs::create_directories(dir / "tmp");
        std::vector<std::pair<int, std::string>> extra = {{3000, "tap F2"}};
        if (typeExit)
            extra.insert(extra.end(),
                         {{61000, "tap Enter"}, {61100, "type EXIT"}, {61500, "tap Enter"}});
        write("keys.txt", quittingKeys(extra));
        write("home/.shrc", "echo a shell ran > \"$HOME/ran\"\n");
        const std::string home = (dir / "home").string();
        Outcome r = run("--headless --no-shell --script keys.txt --dump-state d.json",
                        "env HOME='" + home + "' ENV='" + home + "/.shrc' TMPDIR='" +
                            (dir / "tmp").string() + "' SHELL=/bin/sh");
        // EXIT returned: the game went on to its end. Without it the run
        // waited on the text screen until the script ran out.
        EXPECT_EQ(r.status, typeExit ? 0 : 3) << r.err;
        const std::string json = read("d.json");
        EXPECT_NE(json.find(typeExit ? "\"exitReason\": \"program-end\""
                                     : "\"exitReason\": \"script-exhausted\""),
                  std::string::npos)
            << json;
        EXPECT_NE(json.find("\"screenMode\": 0,"), std::string::npos) << json;
        EXPECT_FALSE(exists("home/ran")) << "a shell ran";
        EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    }
}

// A headless run whose shell floods its terminal ends all the same once the
// script has run out (nobody will type EXIT): status 3, as with a quiet
// shell, the shell's session and its start-up file gone.
TEST_F(Program, AShellThatFloodsItsTerminalEndsARunWhoseScriptRanOut) {
    fs::create_directories(dir / "tmp");
    fs::create_directories(dir / "home");
    write("flood.sh", "#!/bin/sh\necho $$ > \"$HOME/shell.pid\"\nexec yes flood\n");
    fs::permissions(dir / "flood.sh", fs::perms(0755));
    write("keys.txt", "1000 tap F2\n");
    // (--until only ends a run that would never end.)
    Outcome r =
        run("--headless --skip-opening --script keys.txt --until 60000 --dump-state d.json",
            "TMPDIR='" + (dir / "tmp").string() + "' SHELL='" + (dir / "flood.sh").string() + "'");
    EXPECT_EQ(r.status, 3) << r.err;
    const std::string json = read("d.json");
    EXPECT_NE(json.find("\"exitReason\": \"script-exhausted\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"screenMode\": 0,"), std::string::npos) << "not in the shell: " << json;
    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "the shell's start-up file";
    const std::string shell = read("home/shell.pid");
    ASSERT_FALSE(shell.empty()) << "the shell did not start";
    const std::string stat =
        testsupport::readFile("/proc/" + std::to_string(std::atoi(shell.c_str())) + "/stat");
    EXPECT_TRUE(stat.empty() || stat.find(") Z ") != std::string::npos)
        << "the flooding shell is still there: " << stat;
}

// A record replays on the cost model it names: the same keys reach the
// first level start at different machine times on the two models, and a
// record of a model the program does not know is refused.
TEST_F(Program, ARecordReplaysOnTheCostModelItNames) {
    const std::string keys = "40000 tap Space\n";
    const struct {
        const char* header;
        bool started;  // the first level has started by 48 s
    } cases[] = {
        {"# marlovex 1.5.0 key record\n", true},  // made on the first model
        {"# marlovex 1.6.0 key record, cost model 1\n", true},
        {"# marlovex 1.6.0 key record, cost model 2\n", false},
        {"", false},  // written by hand: today's model
    };
    for (const auto& c : cases) {
        write("rec.txt", c.header + keys);
        Outcome r = run("--headless --until 48000 --script rec.txt --dump-state d.json");
        EXPECT_EQ(r.status, 0) << c.header << r.err;
        const std::string state = read("d.json");
        EXPECT_EQ(state.find("\"enemyDamageLimit\": 6") != std::string::npos, c.started)
            << c.header;
    }
    fs::remove(dir / "d.json");
    write("rec.txt", "# marlovex 9.0.0 key record, cost model 99\n" + keys);
    Outcome r = run("--headless --script rec.txt --dump-state d.json");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("rec.txt is a key record of a cost model this marlovex does not know (99"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(exists("d.json")) << "the game ran";
}

}  // namespace
