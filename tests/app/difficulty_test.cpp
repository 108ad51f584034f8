// The named difficulties: each a speed of the PC, chosen on the command
// line or in the config file, never together with a speed by number; what
// the help, the manual page, the window's title and the desktop menu say of
// them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/files.h"
#include "../support/paths.h"
#include "app/config_file.h"
#include "app/difficulty.h"
#include "app/options.h"
#include "host/window_title.h"

namespace {

namespace fs = std::filesystem;

TEST(Difficulty, EachNameIsASpeedOfThePc) {
    struct Case {
        std::vector<std::string> arguments;
        int speed;
    };
    const Case cases[] = {
        {{}, 125},
        {{"--difficulty", "easy"}, 60},
        {{"--difficulty", "normal"}, 125},
        {{"--difficulty=hard"}, 150},
        {{"--difficulty", "expert"}, 200},
        {{"--speed", "100"}, 100},
        {{"--difficulty", "easy", "--difficulty", "hard"}, 150},  // the later one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "none" : c.arguments.back());
        EXPECT_EQ(parseOptions(c.arguments).speedPercent, c.speed);
    }
    EXPECT_EQ(kNormalSpeed, difficultyNamed("normal")->speedPercent);
    for (const Difficulty& d : difficulties()) EXPECT_EQ(difficultyAt(d.speedPercent), &d);
    EXPECT_EQ(difficultyNamed("Hard"), nullptr);  // names as the help gives them
    EXPECT_EQ(difficultyAt(100), nullptr);
}

TEST(Difficulty, ANameAndASpeedTogetherOrAnUnknownNameAreRefused) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--difficulty", "hard", "--speed", "150"},
          std::vector<std::string>{"--speed=90", "--difficulty=easy"}}) {
        try {
            parseOptions(arguments);
            ADD_FAILURE() << arguments[0] << " was taken";
        } catch (const OptionError& e) {
            EXPECT_NE(std::string(e.what()).find("--difficulty and --speed"), std::string::npos)
                << e.what();
        }
    }
    try {
        parseOptions({"--difficulty", "insane"});
        ADD_FAILURE() << "an unknown name was taken";
    } catch (const OptionError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "--difficulty expects one of easy, normal, hard, expert, not 'insane'");
    }
}

// The config file may choose the PC either way; the command line's choice,
// by name or by number, replaces the file's; the file may not hold both.
TEST(Difficulty, TheConfigFileChoosesAndTheCommandLineWins) {
    const fs::path dir =
        fs::temp_directory_path() / ("marlovex-difficulty-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "marlovex.conf").string();
    struct Case {
        const char* label;
        const char* text;
        std::vector<std::string> arguments;
        int speed;  // 0: a ConfigError
    };
    const Case cases[] = {
        {"the file's difficulty", "difficulty = hard\n", {}, 150},
        {"the file's speed", "speed = 90\n", {}, 90},
        {"a speed replaces the file's difficulty", "difficulty = hard\n", {"--speed", "90"}, 90},
        {"a difficulty replaces the file's speed", "speed = 90\n", {"--difficulty", "easy"}, 60},
        {"a difficulty replaces the file's", "difficulty = expert\n", {"--difficulty=normal"}, 125},
        {"both in the file", "speed = 90\ndifficulty = hard\n", {}, 0},
        {"an unknown name in the file", "difficulty = hardest\n", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        {
            std::FILE* f = std::fopen(file.c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fputs(c.text, f);
            std::fclose(f);
        }
        std::vector<std::string> arguments = {"--config", file};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        if (c.speed == 0) {
            EXPECT_THROW(loadOptions(arguments, ""), ConfigError);
        } else {
            EXPECT_EQ(loadOptions(arguments, "").speedPercent, c.speed);
        }
    }
    fs::remove_all(dir);
}

// Each PC keeps its table, and the window says which PC it is when it is
// not the usual one.
TEST(Difficulty, TablesAndTitlesPerSpeed) {
    struct Case {
        int speed;
        const char* table;
        const char* title;
    };
    const Case cases[] = {
        {125, "scores.dat", "MARLOVEX"},
        {60, "scores-easy.dat", "MARLOVEX (easy)"},
        {150, "scores-hard.dat", "MARLOVEX (hard)"},
        {200, "scores-expert.dat", "MARLOVEX (expert)"},
        {100, "scores-speed100.dat", "MARLOVEX (speed 100)"},
        {1234, "scores-speed1234.dat", "MARLOVEX (speed 1234)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        EXPECT_EQ(scoreFileName(c.speed), c.table);
        EXPECT_EQ(host::windowTitle({}, difficultyNote(c.speed)), c.title);
    }
    EXPECT_EQ(host::windowTitle({.capsLock = true}, "hard"),
              "MARLOVEX (hard) — CAPS LOCK is on: CTRL and ALT do not fire");
}

// The help and the manual page give each difficulty with its speed; the
// desktop menu has an action for each, which keeps its table where the
// menu's entry keeps it.
TEST(Difficulty, HelpManualAndDesktopMenuOfferEveryOne) {
    const std::string help = usage();
    const std::string desktopEntry = testsupport::sourcePath("data/marlovex.desktop");
    const std::string manual = testsupport::readFile(testsupport::buildPath("marlovex.6"));
    const std::string entry = testsupport::readFile(desktopEntry);
    const std::string actions =
        entry.substr(entry.find("\nActions=") + 9,
                     entry.find('\n', entry.find("\nActions=") + 1) - entry.find("\nActions=") - 9);
    std::string names;
    for (const Difficulty& d : difficulties()) {
        SCOPED_TRACE(d.name);
        const std::string speed = std::to_string(d.speedPercent);
        EXPECT_NE(help.find(std::string(d.name) + std::string(8 - std::string(d.name).size(), ' ') +
                            "--speed " + speed + ":"),
                  std::string::npos)
            << help;
        EXPECT_NE(manual.find(".B " + std::string(d.name) + "\n\\-\\-speed " + speed),
                  std::string::npos);
        const std::string action = "[Desktop Action " + std::string(d.name) + "]\nName=" + d.label +
                                   "\nExec=marlovex --xdg-scores --difficulty " + d.name + "\n";
        EXPECT_NE(entry.find(action), std::string::npos) << action;
        names += std::string(d.name) + ";";
    }
    EXPECT_EQ(actions, names);
    const std::string validate = "desktop-file-validate '" + desktopEntry + "'";
    EXPECT_EQ(std::system(validate.c_str()), 0) << validate;
}

}  // namespace
