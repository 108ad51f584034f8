// The config file: what its lines set, what it refuses and how it is named
// when it is wrong, where it is looked for, and the command line over it.
#include "app/config_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The options a config file may hold, as a few fields show them.
struct Settings {
    // A scale of 0 lies outside the 1 to 16 that the option accepts, so a 0 in a result means that
    // no line or argument set it.
    int scale = 0;
    bool integerScaling = false;
    bool fullscreen = false;
    bool mute = false;
    int speed = kNormalSpeed;
    bool skipOpening = false;

    // Compares member by member, so a new field joins the comparison by itself; settingsOf and
    // PrintTo have to be extended by hand.
    friend bool operator==(const Settings&, const Settings&) = default;
};

// Fills Settings by position. The order here must follow the order of the fields: two switches
// exchanged would still compile and would compare the wrong options.
Settings settingsOf(const Options& o) {
    return {o.scale, o.integerScaling, o.fullscreen, o.mute, o.speedPercent, o.skipOpening};
}

// GoogleTest finds this by argument-dependent lookup, which is why it stands in the same namespace
// as Settings. Without it a failed comparison would show the raw bytes of the struct. Switches
// print as 0 or 1.
void PrintTo(const Settings& s, std::ostream* os) {
    *os << "scale " << s.scale << ", integer-scaling " << s.integerScaling << ", fullscreen "
        << s.fullscreen << ", mute " << s.mute << ", speed " << s.speed << ", skip-opening "
        << s.skipOpening;
}

// Expected settings name only the fields that the text changes. The others keep their defaults, so
// each case also checks that nothing else was touched.
struct GoodFile {
    const char* label;
    const char* text;
    Settings settings;
};

// In the last case scale goes from 2 to 5 and mute goes on and off again, which leaves scale 5 as
// the only difference from the defaults.
TEST(ConfigFile, GoodFilesSetTheirOptions) {
    const GoodFile cases[] = {
        {"empty", "", {}},
        {"only comments and blank lines", "# nothing yet\n\n   \n\t# indented\n", {}},
        {"switches alone", "fullscreen\nmute\n", {.fullscreen = true, .mute = true}},
        {"switches with their value",
         "integer-scaling = true\nfullscreen = false\nskip-opening=true\n",
         {.integerScaling = true, .skipOpening = true}},
        {"values with and without spaces", "scale = 3\nspeed=250\n", {.scale = 3, .speed = 250}},
        {"spaces and tabs around name and value", "  \tscale\t=  4 \t\n", {.scale = 4}},
        {"DOS line ends", "scale = 2\r\nmute\r\n\r\n# done\r\n", {.scale = 2, .mute = true}},
        {"no line end at the end", "skip-opening", {.skipOpening = true}},
        {"a later line replaces an earlier one",
         "scale = 2\nmute\nscale = 5\nmute = false\n",
         {.scale = 5}},
    };
    for (const GoodFile& c : cases) {
        SCOPED_TRACE(c.label);
        // A new Options for each case, since applyConfigText works on top of what the object
        // already holds.
        Options o;
        ASSERT_NO_THROW(applyConfigText(o, c.text, "my.conf"));
        EXPECT_EQ(settingsOf(o), c.settings);
    }
}

// The message is compared whole, so a change of wording in the parser has to be repeated in these
// tables.
struct BadFile {
    const char* text;
    const char* message;  // the whole of it
};

TEST(ConfigFile, ABadLineIsNamedByFileAndLine) {
    const BadFile cases[] = {
        {"scale = 40\n", "my.conf line 1: scale expects a whole number from 1 to 16, not '40'"},
        {"# size\nscale\n", "my.conf line 2: scale needs a value"},
        {"mute\nscale =\n", "my.conf line 2: scale needs a value after '='"},
        {"fullscreen = yes\n",
         "my.conf line 1: fullscreen takes no value, or true or false, not 'yes'"},
        {"\n\n\nfrobnicate = 1\n", "my.conf line 4: unknown option frobnicate"},
        {"scale = 2\r\nspeed = fast\r\n",
         "my.conf line 2: speed expects a percentage from 1 to 100000, not 'fast'"},
        {"--scale = 2\n",
         "my.conf line 1: write the option's name without its dashes: 'scale', "
         "not '--scale'"},
        {"scale 2\n", "my.conf line 1: expected 'name = value' or a name alone, found 'scale 2'"},
        {"= 2\n", "my.conf line 1: expected 'name = value' or a name alone, found '= 2'"},
        {"--\n", "my.conf line 1: expected 'name = value' or a name alone, found '--'"},
        {"mute\nheadless\n",
         "my.conf line 2: headless is for the command line only, not for a "
         "config file"},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.text);
        Options o;
        try {
            applyConfigText(o, c.text, "my.conf");
            // Reached only when nothing was thrown. It records the failure without leaving the
            // test, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const ConfigError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Each option is checked twice: by allowedInConfigFile on the bare name, and by applyConfigText on
// a full line. The refusal must be the same with a value, as in "seed = 1", and without one, as in
// "no-config".
TEST(ConfigFile, RefusesWhatShapesOneRunOnly) {
    struct Case {
        const char* name;
        const char* line;
    };
    const Case refused[] = {
        {"headless", "headless"},
        {"script", "script = keys.txt"},
        {"record", "record = r.txt"},
        {"seed", "seed = 1"},
        {"clock", "clock = 12:00:00"},
        {"snapshot", "snapshot = 100:a.png"},
        {"audio-out", "audio-out = a.wav"},
        {"until", "until = 1000"},
        {"dump-state", "dump-state = d.json"},
        {"test-card", "test-card"},
        {"help", "help = true"},
        {"version", "version"},
        {"config", "config = other.conf"},
        {"no-config", "no-config"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.line);
        EXPECT_FALSE(allowedInConfigFile(c.name));
        Options o;
        try {
            applyConfigText(o, c.line, "my.conf");
            ADD_FAILURE() << "accepted";
        } catch (const ConfigError& e) {
            EXPECT_EQ(std::string(e.what()), "my.conf line 1: " + std::string(c.name) +
                                                 " is for the command line only, not for a "
                                                 "config file");
        }
    }
    // What a player sets once for good.
    for (const char* name :
         {"scale", "integer-scaling", "fullscreen", "mute", "speed", "skip-opening"})
        EXPECT_TRUE(allowedInConfigFile(name)) << name;
}

// A null pointer stands for a variable that is not set. An empty or relative config home counts as
// unset: "relative/cfg" with "/home/me" gives the path under /home/me/.config. With no absolute
// home either, the path is empty.
TEST(ConfigFile, IsLookedForInTheConfigHomeThenTheHome) {
    struct Case {
        const char* xdgConfigHome;
        const char* home;
        const char* path;
    };
    const Case cases[] = {
        {"/cfg", "/home/me", "/cfg/marlovex/marlovex.conf"},
        {"/cfg", nullptr, "/cfg/marlovex/marlovex.conf"},
        {nullptr, "/home/me", "/home/me/.config/marlovex/marlovex.conf"},
        {"", "/home/me", "/home/me/.config/marlovex/marlovex.conf"},
        {"relative/cfg", "/home/me", "/home/me/.config/marlovex/marlovex.conf"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
        {nullptr, "home/me", ""},
    };
    for (const Case& c : cases) {
        // The conditionals keep a null pointer away from std::string, whose constructor may not be
        // given one.
        SCOPED_TRACE(std::string(c.xdgConfigHome ? c.xdgConfigHome : "(unset)") + " " +
                     (c.home ? c.home : "(unset)"));
        EXPECT_EQ(defaultConfigPath(c.xdgConfigHome, c.home), c.path);
    }
}

// A config home of its own, on the real file system.
class ConfigHome : public ::testing::Test {
  protected:
    // The process number and the test's name keep tests that run at the same time out of each
    // other's folders. Clearing the folder first removes what an interrupted run with the same
    // number may have left.
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = fs::temp_directory_path() /
              ("marlovex_config_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir / "marlovex");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Binary mode keeps the line ends exactly as given. The old text is replaced, and the
    // temporary stream closes at the end of the statement, so the file is complete before load
    // reads it. The parent folder must exist already.
    void write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    fs::path usual() const { return dir / "marlovex/marlovex.conf"; }

    // The usual path is handed in as an argument, so the tests need not change XDG_CONFIG_HOME or
    // HOME.
    Options load(const std::vector<std::string>& arguments) {
        return loadOptions(arguments, usual().string());
    }

    fs::path dir;
};

// The file is applied first and the arguments over it, option by option: with scale 3 and speed
// 200 in the file, "--scale 5" gives scale 5 and leaves speed at 200.
TEST_F(ConfigHome, TheCommandLineWins) {
    struct Case {
        const char* label;
        const char* file;
        std::vector<std::string> arguments;
        Settings settings;
    };
    const Case cases[] = {
        {"the file alone",
         "scale = 3\nspeed = 200\nmute\n",
         {},
         {.scale = 3, .mute = true, .speed = 200}},
        {"a value replaced",
         "scale = 3\nspeed = 200\n",
         {"--scale", "5"},
         {.scale = 5, .speed = 200}},
        {"a value replaced, given with =", "speed = 200\n", {"--speed=300"}, {.speed = 300}},
        {"a switch turned off", "skip-opening\nmute\n", {"--skip-opening=false"}, {.mute = true}},
        {"a switch turned on", "mute = false\n", {"--mute"}, {.mute = true}},
        {"no config file", "scale = 3\nmute\n", {"--no-config", "--speed", "150"}, {.speed = 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        write(usual(), c.file);
        EXPECT_EQ(settingsOf(load(c.arguments)), c.settings);
    }
}

// The two ways to place the table exclude each other. One given on the command line also clears
// the other from the file, in both directions; the two together in one file are an error.
TEST_F(ConfigHome, TheCommandLinesPlaceForTheTableReplacesTheFiles) {
    write(usual(), "scores = /games/file.dat\n");
    Options o = load({"--xdg-scores"});
    EXPECT_TRUE(o.xdgScores);
    EXPECT_EQ(o.scores, "");
    write(usual(), "xdg-scores\n");
    o = load({"--scores", "mine.dat"});
    EXPECT_FALSE(o.xdgScores);
    EXPECT_EQ(o.scores, "mine.dat");
    write(usual(), "xdg-scores\nscores = /games/file.dat\n");
    EXPECT_THROW(load({}), ConfigError) << "the file itself names two places";
}

TEST_F(ConfigHome, ARepeatableOptionAddsTheCommandLinesValuesAfterTheFiles) {
    // No repeatable option belongs in the file yet; the two steps of
    // loadOptions, the file's lines and then the command line, each apply on
    // top of the other.
    Options o;
    // Two calls on the same Options stand for the file's step and the command line's step, so the
    // order of the paths shows the order of the calls.
    applyOptions(o, {"--snapshot=100:file.png"});
    applyOptions(o, {"--snapshot", "200:command.png", "--snapshot=300:line.png"});
    // Ends the test on a wrong count, because the lines below index up to element 2.
    ASSERT_EQ(o.snapshots.size(), 3u);
    EXPECT_EQ(o.snapshots[0].path, "file.png");
    EXPECT_EQ(o.snapshots[1].path, "command.png");
    EXPECT_EQ(o.snapshots[2].path, "line.png");
}

TEST_F(ConfigHome, ConfigNamesAnotherFileAndNoConfigReadsNone) {
    write(usual(), "scale = 3\n");
    write(dir / "other.conf", "scale = 7\nmute\n");
    // The file named by --config takes the place of the usual one and is not laid over it. The
    // parentheses around the expected Settings keep the macro from splitting it at its comma.
    EXPECT_EQ(settingsOf(load({"--config", (dir / "other.conf").string()})),
              (Settings{.scale = 7, .mute = true}));
    EXPECT_EQ(settingsOf(load({"--config=" + (dir / "other.conf").string(), "--scale", "2"})),
              (Settings{.scale = 2, .mute = true}));
    EXPECT_EQ(settingsOf(load({"--no-config"})), Settings{});
    // A missing file is accepted only at the usual path; one named by --config must exist, as
    // BadFilesAndBadCombinations checks.
    fs::remove(usual());
    EXPECT_EQ(settingsOf(load({})), Settings{}) << "no config file is no error";
}

TEST_F(ConfigHome, HelpAndVersionWorkWhateverTheFileHolds) {
    write(usual(), "scale = huge\n");
    EXPECT_TRUE(load({"--help"}).help);
    EXPECT_TRUE(load({"--version"}).version);
    // Shows that the file really is bad, so the two loads above succeeded because of their options
    // and not because the text was accepted.
    EXPECT_THROW(load({}), ConfigError);
}

TEST_F(ConfigHome, BadFilesAndBadCombinations) {
    struct Case {
        const char* label;
        const char* file;  // the usual file's text, or none
        std::vector<std::string> arguments;
        // Tells which exception is expected: ConfigError for trouble with the file, OptionError
        // for trouble with the arguments. Each handler checks it, so the right message in the
        // wrong type still fails.
        bool configError;  // else a bad command line
        std::string message;
    };
    const std::string missing = (dir / "missing.conf").string();
    const Case cases[] = {
        {"a bad line",
         "mute\nscale = 0\n",
         {},
         true,
         usual().string() + " line 2: scale expects a whole number from 1 to 16, not '0'"},
        {"a missing --config file",
         nullptr,
         {"--config", missing},
         true,
         "cannot read the config file " + missing + ": No such file or directory"},
        {"a directory",
         nullptr,
         {"--config", dir.string()},
         true,
         "cannot read the config file " + dir.string() + ": it is a directory"},
        {"both --config and --no-config",
         nullptr,
         {"--config", missing, "--no-config"},
         false,
         "--config and --no-config do not go together"},
        {"a bad command line is said first",
         "scale = 0\n",
         {"--scale", "99"},
         false,
         "--scale expects a whole number from 1 to 16, not '99'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears what the case before may have written. Removing a file that is not there is no
        // error, so the first case passes here too.
        fs::remove(usual());
        // A null text leaves the usual file absent, unlike an empty text, which would create an
        // empty file.
        if (c.file) write(usual(), c.file);
        try {
            load(c.arguments);
            ADD_FAILURE() << "no error";
        } catch (const ConfigError& e) {
            EXPECT_TRUE(c.configError);
            EXPECT_EQ(std::string(e.what()), c.message);
        } catch (const OptionError& e) {
            EXPECT_FALSE(c.configError);
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST_F(ConfigHome, TheUsualPathBeingADirectoryIsSaid) {
    // Makes a folder at the config file's own name. Absence there is accepted, but something that
    // cannot be read as a file must be reported and not taken for absence.
    fs::create_directories(usual());
    try {
        load({});
        ADD_FAILURE() << "no error";
    } catch (const ConfigError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot read the config file " + usual().string() + ": it is a directory");
    }
}

}  // namespace
