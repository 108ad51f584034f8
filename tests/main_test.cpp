// The command line, and whole runs of the real program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "flow/game_state.h"
#include "host/script.h"
#include "options.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

// Mixes the two ways of giving a value, "--seed=42" and "--clock 01:02:03", since both must reach
// the same fields.
TEST(Options, ParseIntoTheirFields) {
    Options o = parseOptions({"--headless", "--seed=42", "--clock", "01:02:03", "--snapshot",
                              "1.5:a.png", "--snapshot=20:b.png", "--until", "90000", "--speed",
                              "250", "--script", "s.txt", "--record=r.txt", "--mute"});
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.seed, 42u);
    // Seconds since midnight: 1 x 3600 + 2 x 60 + 3 = 3723.
    EXPECT_EQ(o.clock, 3723.0);
    // The option may be repeated, and each use adds an entry in the order given. The test stops
    // here on a wrong count, since the next lines index the list.
    ASSERT_EQ(o.snapshots.size(), 2u);
    // Milliseconds on the command line become nanoseconds, and fractions are kept: 1.5 ms is
    // 1,500,000 ns.
    EXPECT_EQ(o.snapshots[0].at, 1'500'000);
    EXPECT_EQ(o.snapshots[0].path, "a.png");
    EXPECT_EQ(o.snapshots[1].path, "b.png");
    // 90,000 ms is 90 thousand million nanoseconds, which no 32-bit field could hold.
    EXPECT_EQ(o.until, 90'000'000'000);
    EXPECT_EQ(o.speedPercent, 250);
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_EQ(o.record, "r.txt");
    EXPECT_TRUE(o.mute);
    // From here on these are the defaults of options that were not given.
    EXPECT_FALSE(o.fullscreen);
    EXPECT_EQ(o.volumePercent, 100);
    EXPECT_TRUE(o.pauseOnFocusLoss);
}

// In "--map=X=LAlt" only the first equals sign ends the option's name, and the rest, "X=LAlt", is
// the mapping. Z is mapped twice and the later one, Esc, must win.
TEST(Options, WindowConveniences) {
    Options o = parseOptions({"--volume", "35", "--no-pause-on-focus-loss", "--map", "Z=LCtrl",
                              "--map=X=LAlt", "--map", "PadY=Space", "--map", "Z=Esc"});
    EXPECT_EQ(o.volumePercent, 35);
    EXPECT_FALSE(o.pauseOnFocusLoss);
    EXPECT_EQ(host::keyName(*o.keyMap.key(*host::keyByName("Z"))), "Esc");
    EXPECT_EQ(host::keyName(*o.keyMap.key(*host::keyByName("X"))), "LAlt");
    EXPECT_EQ(host::keyName(*o.keyMap.pad(host::PadControl::Y)), "Space");
    // The lowest volume allowed. The first value above the range, 101, is among the bad commands
    // below.
    EXPECT_EQ(parseOptions({"--volume=0"}).volumePercent, 0);
}

// Runs the program; gives its exit status, and its stdout and stderr.
struct Outcome {
    // Stays -1 when the command did not exit normally, so it can't be mistaken for one of the
    // program's own statuses.
    int status = -1;
    std::string out, err;
};

// Gives each test a directory of its own and starts the real program inside it, so tests can name
// files without a path and leave nothing behind. The process number and the test's name in the
// path keep tests running at the same time apart.
class Program : public ::testing::Test {
  protected:
    void SetUp() override {
        // A parameterised test's name ends in "/N": one directory, not two.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir = fs::temp_directory_path() /
              ("marlovex_main_" + std::to_string(::getpid()) + "_" + name);
        // A run that was cut short may have left a directory of the same name. Its old files would
        // upset the checks that a file was not written.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Builds one shell command. The arguments are not quoted, so the shell splits them into words.
    // The environment text stands before the program and may be an assignment or a whole command
    // such as "env -u DISPLAY". Each run overwrites out.txt and err.txt, which is why both are
    // read into the result before it is returned.
    Outcome run(const std::string& arguments, const std::string& environment = "") {
        const std::string cmd = "cd '" + dir.string() + "' && " + environment + " '" +
                                MARLOVEX_BINARY + "' " + arguments + " >out.txt 2>err.txt";
        Outcome r;
        int raw = std::system(cmd.c_str());
        // std::system() gives a wait status and not the exit code itself: on Linux an exit with 2
        // arrives as 512 and has to be unpacked.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = read("out.txt");
        r.err = read("err.txt");
        return r;
    }
    std::string read(const std::string& name) { return testsupport::readFile(dir / name); }
    void write(const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the text is in
        // the file before the program starts.
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    bool exists(const std::string& name) { return fs::exists(dir / name); }

    fs::path dir;
};

struct BadCommand {
    const char* arguments;
    // Only a part of the line on stderr: it is searched for, not compared whole.
    const char* message;
};

class BadCommands : public Program, public ::testing::WithParamInterface<BadCommand> {};

// The state dump is the probe: it is written when the game runs, so its absence shows that the
// program stopped at the command line. The bad arguments come last, so that "--scale" really has
// nothing after it to take as its value.
TEST_P(BadCommands, NameTheOptionAndRunNothing) {
    Outcome r = run(std::string("--headless --dump-state d.json ") + GetParam().arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    // Exactly one newline: one message, without a usage text after it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(exists("d.json")) << "the game ran";
}

// Several rows sit right at a limit: speed 0, clock 24:00:00 and volume 101. The last two show
// that a script that can't be read and a record file that can't be written end the program in the
// same way as a misspelt option, with status 2.
INSTANTIATE_TEST_SUITE_P(
    Main, BadCommands,
    ::testing::Values(BadCommand{"--speed 0", "--speed expects a percentage"},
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
                      BadCommand{"--no-pause-on-focus-loss=1",
                                 "--no-pause-on-focus-loss takes no value"},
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
    // Only the option names are looked for, so the wording of the help can change freely. A new
    // option needs adding here by hand.
    for (const char* option :
         {"--headless", "--script", "--record", "--seed", "--clock", "--snapshot", "--audio-out",
          "--until", "--dump-state", "--speed", "--scale", "--integer-scaling", "--fullscreen",
          "--mute", "--volume", "--map", "--no-pause-on-focus-loss"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    Outcome version = run("--version");
    EXPECT_EQ(version.status, 0);
    // Compared whole, so nothing else may be printed to stdout. MARLOVEX_VERSION must be a string
    // literal for the three parts to join.
    EXPECT_EQ(version.out, "marlovex " MARLOVEX_VERSION "\n");
}

TEST_F(Program, WithoutADisplayTheWindowPointsToHeadless) {
    // Takes the display variables away for this one run, so the test behaves the same on a desktop
    // as on a machine without a screen.
    Outcome r = run("", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(r.status, 1);
    // The display libraries may say their piece first; ours is one line.
    std::size_t last = r.err.rfind('\n', r.err.size() - 2);
    // The search for the previous newline started before the final one. In "a\nb\n" it finds the
    // one at position 1 and this gives "b\n"; with a single line it finds none and the text is
    // taken from its start.
    std::string line = r.err.substr(last == std::string::npos ? 0 : last + 1);
    EXPECT_NE(line.find("--headless"), std::string::npos) << r.err;
    EXPECT_EQ(line.back(), '\n');
}

TEST_F(Program, StateDumpHasEveryFieldByName) {
    Outcome r = run("--headless --test-card --dump-state d.json");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string json = read("d.json");
    // The list of fields comes from the same visitor as the game state itself, so a field added
    // there is looked for here without a change to this test. The empty state only supplies the
    // names.
    forEachGameField(GameState{}, [&](const char* name, const auto&) {
        // The newline and the two spaces tie the match to a field at the outer level of the dump.
        EXPECT_NE(json.find("\n  \"" + std::string(name) + "\": "), std::string::npos) << name;
    });
    for (const char* buffer : {"playerShipImage", "enemyShipImage", "blankImage"})
        EXPECT_EQ(json.find(buffer), std::string::npos) << "image buffers are left out";
    EXPECT_NE(json.find("\"screenMode\": 12,"), std::string::npos) << json;
    // The closing brace is part of the match, so the exit reason must be the last field.
    EXPECT_NE(json.find("\"exitReason\": \"program-end\"\n}"), std::string::npos) << json;
    // The comma makes this match zero alone and not a time such as 0.5.
    EXPECT_EQ(json.find("\"machineTimeMs\": 0,"), std::string::npos) << "drawing took no time";
}

// The machine time a state dump gives, in milliseconds.
double dumpedTime(const std::string& json) {
    const std::string key = "\"machineTimeMs\": ";
    std::size_t at = json.find(key);
    // The key includes the colon and the space, so the number starts right behind it, and strtod()
    // stops at the comma. A missing field gives -1, which no real run can have.
    return at == std::string::npos ? -1 : std::strtod(json.c_str() + at + key.size(), nullptr);
}

// The test card takes a good many milliseconds to draw: these runs end in the
// middle of it.
class CardRun : public Program {
  protected:
    // Measures the full drawing time with a run of its own, so the tests below need no fixed
    // number that would change with the timing of the machine. It uses EXPECT because ASSERT can't
    // be used in a function that returns a value.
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
    // The run may stop slightly past the requested time but not before it, and the next line shows
    // that the card was still unfinished.
    EXPECT_GE(dumpedTime(json), 50.5);
    EXPECT_LT(dumpedTime(json), whole);
}

// Pause halts the machine until another key comes, and the script has none left. Without an end of
// its own this run would wait forever, so it gets status 3, apart from the 0 of a run that reached
// its end.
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
    // Needed before the lines below: substr() throws when it starts past the end, and the size
    // minus the 44 bytes of header would wrap round for a shorter file.
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 4), "WAVE");
    // At 48 samples a millisecond, 100 ms would be 4800 samples or 9600 bytes after the header.
    // One sample of difference is allowed for rounding.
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
    // Only this run records, so the comparison with the second also shows that recording doesn't
    // change the game.
    Outcome first = run(args + " --dump-state d1.json --record rec.txt");
    // Status 3 is accepted, since the script may be spent while the game waits for a key. The
    // later runs must end with the same status.
    ASSERT_LE(first.status, 3) << first.err;
    // Read now, because the second run writes its screens to the same two names.
    const std::string a = read("a.png"), b = read("b.png");
    Outcome second = run(args + " --dump-state d2.json");
    EXPECT_EQ(first.status, second.status);
    EXPECT_EQ(read("d1.json"), read("d2.json"));
    EXPECT_EQ(read("a.png"), a);
    EXPECT_EQ(read("b.png"), b);

    // The recording takes the place of the script under the same time limit. No snapshots are
    // asked for, so equal dumps also show that taking them leaves the state alone.
    Outcome replay = run("--headless --until 20000 --script rec.txt --dump-state d3.json");
    EXPECT_EQ(replay.status, first.status) << replay.err;
    EXPECT_EQ(read("d3.json"), read("d1.json"));
}

}  // namespace
