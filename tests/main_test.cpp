// The command line, and whole runs of the real program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "flow/game_state.h"
#include "options.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

TEST(Options, ParseIntoTheirFields) {
    Options o = parseOptions({"--headless", "--seed=42", "--clock", "01:02:03", "--snapshot",
                              "1.5:a.png", "--snapshot=20:b.png", "--until", "90000", "--speed",
                              "250", "--script", "s.txt", "--record=r.txt", "--mute"});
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
    EXPECT_FALSE(o.fullscreen);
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
    ::testing::Values(BadCommand{"--speed 0", "--speed expects a percentage"},
                      BadCommand{"--clock 24:00:00", "--clock expects a time of day HH:MM:SS"},
                      BadCommand{"--seed -1", "--seed expects a whole number"},
                      BadCommand{"--snapshot 100", "--snapshot expects MS:FILE.png"},
                      BadCommand{"--until soon", "--until expects machine milliseconds"},
                      BadCommand{"--scale", "--scale needs a value"},
                      BadCommand{"--fullscreen=1", "--fullscreen takes no value"},
                      BadCommand{"--frobnicate", "unknown option --frobnicate"},
                      BadCommand{"play", "unexpected argument 'play'"},
                      BadCommand{"--script missing.txt", "cannot read the script missing.txt"},
                      BadCommand{"--record /nonexistent/dir/r.txt", "--record: cannot write"}));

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
    for (const char* option :
         {"--headless", "--script", "--record", "--seed", "--clock", "--snapshot", "--audio-out",
          "--until", "--dump-state", "--speed", "--scale", "--integer-scaling", "--fullscreen",
          "--mute", "--skip-opening", "--config", "--no-config",
          "~/.config/marlovex/marlovex.conf"})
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
         "--headless --no-config --clock 12:00:00 --skip-opening"},
        {"# the whole opening\n", "skip-opening\n", "--headless --no-config --clock 12:00:00"},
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

}  // namespace
