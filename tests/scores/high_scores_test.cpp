// The high score screen: the final score, the name entry, the sort, the
// table of four, and the file it leaves.
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "child_process.h"
#include "ending_fixture.h"
#include "scores/scores.h"

namespace ending_test {
namespace {

// Eight bytes of the code page 437 medium shade, the name that fills the records of a newly
// created file.
const std::string kShadeName(8, '\xB1');
// Eight characters complete a name: the entry then goes on by itself, without Enter.
const std::string kEightLetters[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
// Runs that stop at kFinalKeyMs - 1 are therefore still waiting on the last screen, with the file
// already written.
constexpr double kFinalKeyMs = 60000;  // well after the tune

std::vector<std::string> nameKeys(std::vector<std::string> keys) {
    return keys;
}

// The name keys from 1 s on, then one key for "Hit Any Key....".
std::string screenScript(const std::vector<std::string>& keys) {
    // Name keys come at 1000, 1500, 2000 ms and so on, so even twelve of them are over by 6500 ms,
    // long before the closing Space.
    return keyScript(keys) + std::to_string(static_cast<long long>(kFinalKeyMs)) + " tap Space\n";
}

// One line of the score file, with the name in quotes and a CR LF end: 500,"abcdefgh" for example.
std::string record(std::int32_t points, const std::string& name) {
    return std::to_string(points) + ",\"" + name + "\"\r\n";
}

class HighScoreScreen : public EndingTest {
  protected:
    // Plays the screen with this score and these name keys, to its end or to
    // `untilMs`.
    Outcome play(std::int32_t score, const std::vector<std::string>& keys, double untilMs = -1) {
        // Resets the machine and zeroes the game, so the score has to be set after it. The scratch
        // directory is not reset: a scores.dat left by one play is read by the next play of the
        // same test.
        start(screenScript(keys), untilMs);
        game.score = score;
        return runProcedure(showHighScores);
    }
};

TEST_F(HighScoreScreen, MissingFileIsCreatedReadAndReplacedByTheNewTable) {
    const std::vector<std::string> keys(std::begin(kEightLetters), std::end(kEightLetters));
    // Stops 100 ms before the first name key, which shows that the default table is written before
    // the name is asked for.
    play(500, keys, 900);
    const std::string shadeRecord = record(0, kShadeName);
    EXPECT_EQ(readFile("scores.dat"),
              shadeRecord + shadeRecord + shadeRecord + shadeRecord + shadeRecord);

    // This run reads the file the first one made. The 500 takes the fifth slot and sorts to the
    // top, which leaves four of the five default records.
    const Outcome outcome = play(500, keys, kFinalKeyMs - 1);
    EXPECT_EQ(readFile("scores.dat"),
              record(500, "abcdefgh") + shadeRecord + shadeRecord + shadeRecord + shadeRecord);
    EXPECT_FALSE(outcome.returned);
    EXPECT_EQ(screenText(9, 10, 8), "ABCDEFGH");
    EXPECT_EQ(screenText(9, 20, 11), "        500");
    for (int row : {11, 13, 15}) {
        EXPECT_EQ(screenText(row, 10, 8), kShadeName) << "row " << row;
        EXPECT_EQ(screenText(row, 20, 11), "          0") << "row " << row;
    }
    // No temporary file may stay behind beside the table.
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"scores.dat"});

    // The same script without a time limit reaches the Space key, and only then does the procedure
    // return.
    EXPECT_TRUE(play(500, keys).returned);
}

TEST_F(HighScoreScreen, FirstScreenShowsTheScoreAndAsksForTheName) {
    play(1234567, {}, 900);
    EXPECT_EQ(pc::frame().mode, 13);
    struct Text {
        int row, column, colour;
        std::string text;
    };
    const Text texts[] = {
        {3, 5, 14, "LETS SEE IF YOU MADE THE TOP 4!"},
        {7, 10, 12, "SCORE:   1,234,567"},
        {23, 5, 11, "(USE Backspace FOR CORRECTIONS)"},
        {14, 10, 15, "YOUR NAME:"},
        {15, 20, 15, "--------"},
        {14, 20, 15, pc::cp437("█")},
    };
    // The colour is checked on the first cell of a text only. The block is converted to code page
    // 437 first, so its size is one byte and one cell.
    for (const Text& t : texts) {
        EXPECT_EQ(screenText(t.row, t.column, static_cast<int>(t.text.size())), t.text);
        EXPECT_EQ(cellAt(t.row, t.column).colour, t.colour) << t.text;
    }
    EXPECT_EQ(screenText(15, 10, 10), std::string(10, ' '));
    // The title box: its shadow, its black inside and its blue border.
    EXPECT_EQ(pc::pixelAt(283, 33), 8);
    // The points pin the edges: border at 25, 10 and 280, 30, black one pixel inside the first
    // corner, and shadow as far as 285, 35.
    EXPECT_EQ(pc::pixelAt(26, 11), 0);
    EXPECT_EQ(pc::pixelAt(25, 10), 9);
    EXPECT_EQ(pc::pixelAt(280, 30), 9);
    EXPECT_EQ(pc::pixelAt(285, 35), 8);
    EXPECT_EQ(pc::pixelAt(27, 12), 0);
}

// What the name row shows while the entry runs, after some of the keys.
struct Glimpse {
    // Counts every key pressed, Backspace included, not the characters that remain.
    std::size_t afterKeys;
    std::string row14;  // columns 20 to 28, UTF-8
};

struct NameCase {
    const char* label;
    std::vector<std::string> keys;
    // Differs from the shown name: the file keeps the case as typed and holds an apostrophe for a
    // double quote, which would otherwise end the quoted field.
    std::string stored;  // in the file
    std::string shown;   // in the table, UTF-8
    std::vector<Glimpse> glimpses;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NameCase; failures then print the label.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.label;
}

class NameEntry : public HighScoreScreen, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameEntry, StoresWhatWasTypedAndShowsItInCapitals) {
    const NameCase& c = GetParam();
    for (const Glimpse& g : c.glimpses) {
        // Stops halfway between two keys: after 3 keys that is 2250 ms, with the third pressed at
        // 2000 and the fourth due at 2500. These runs end before the name is complete, so they add
        // no record to the table.
        play(100, c.keys, 1000 + 500.0 * static_cast<double>(g.afterKeys) - 250);
        EXPECT_EQ(screenText(14, 20, 9), pc::cp437(g.row14)) << "after key " << g.afterKeys;
    }
    ASSERT_TRUE(play(100, c.keys, kFinalKeyMs - 1).runEnd == "until");
    // A three-digit score and an eight-character name make exactly 16 bytes: 4 for the number and
    // comma, 10 for the quoted name, 2 for the line end. The record is first because the others
    // hold 0.
    EXPECT_EQ(readFile("scores.dat").substr(0, 16), record(100, c.stored));
    EXPECT_EQ(screenText(9, 10, 8), pc::cp437(c.shown));
}

// Each list must leave exactly eight characters once its Backspaces are taken off; with fewer, the
// entry would still be waiting for keys when the run stops. The labels become test names, so they
// may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Keys, NameEntry,
    ::testing::Values(
        NameCase{"LowerCaseKeptInTheFile",
                 nameKeys({"m", "a", "r", "l", "o", "v", "e", "x"}),
                 "marlovex",
                 "MARLOVEX",
                 {{3, "MAR█     "}}},
        NameCase{"BackspaceAtPositionOneStaysThere",
                 nameKeys({"Backspace", "Backspace", "a", "b", "c", "d", "e", "f", "g", "h"}),
                 "abcdefgh",
                 "ABCDEFGH",
                 {{1, "█        "}, {2, "█        "}, {3, "A█       "}}},
        NameCase{"BackspaceAtPositionThreeReplacesTheSecondLetter",
                 nameKeys({"a", "b", "Backspace", "X", "c", "d", "e", "f", "g", "h"}),
                 "aXcdefgh",
                 "AXCDEFGH",
                 {{2, "AB█      "}, {3, "A█       "}, {4, "AX█      "}}},
        NameCase{
            "BackspaceLeavesLaterCellsUntilRetyped",
            nameKeys({"a", "b", "c", "d", "Backspace", "Backspace", "y", "z", "e", "f", "g", "h"}),
            "abyzefgh",
            "ABYZEFGH",
            {{5, "ABC█     "}, {6, "AB█      "}, {7, "ABY█     "}}},
        NameCase{"EnterIsACharacter",
                 nameKeys({"a", "Enter", "b", "c", "d", "e", "f", "g"}),
                 "a\rbcdefg",
                 "A♪BCDEFG",
                 {{2, "A♪█      "}}},
        NameCase{"QuoteIsShownAsTypedAndStoredAsAnApostrophe",
                 nameKeys({"a", "\"", "b", "c", "'", "d", "e", "f"}),
                 "a'bc'def",
                 "A\"BC'DEF",
                 {{2, "A\"█      "}}},
        NameCase{"DigitsAndPunctuationUnchanged",
                 nameKeys({"1", "-", "z", ",", "Space", "Z", "0", "."}),
                 "1-z, Z0.",
                 "1-Z, Z0.",
                 {}}),
    [](const auto& info) { return std::string(info.param.label); });

struct SortCase {
    const char* label;
    const char* fixture;
    std::int32_t score;
    // All five records in file order; the screen is checked against the first four.
    std::vector<std::pair<std::int32_t, std::string>> saved;
};
void PrintTo(const SortCase& c, std::ostream* os) {
    *os << c.label;
}

class Sorting : public HighScoreScreen, public ::testing::WithParamInterface<SortCase> {};

// The table read from the file meets the new score in the fifth slot; the
// file keeps all five, the screen shows four. With 900 A, 900 B, 500 C,
// 300 D, entries of equal points may change places.
TEST_P(Sorting, SavesAndShowsTheExchangeSortOrder) {
    // Works on a copy in the scratch directory, so the fixture itself is never rewritten.
    writeFile("scores.dat", fixture(GetParam().fixture));
    const std::vector<std::string> keys(std::begin(kEightLetters), std::end(kEightLetters));
    ASSERT_EQ(play(GetParam().score, keys, kFinalKeyMs - 1).runEnd, "until");
    std::string want;
    for (const auto& [points, name] : GetParam().saved) want += record(points, name);
    EXPECT_EQ(readFile("scores.dat"), want);
    for (int i = 1; i <= 4; ++i) {
        const auto& [points, name] = GetParam().saved[static_cast<std::size_t>(i - 1)];
        std::string upper = name;
        // The cast to unsigned char is needed because std::toupper is undefined for negative
        // values, which a plain char above 127 can be.
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // Places 1 to 4 stand on rows 9, 11, 13 and 15 in colours 2 to 5. Only as many cells as
        // the name has letters are compared, so what follows a short name such as ALPHA is not
        // checked.
        EXPECT_EQ(screenText(7 + 2 * i, 10, static_cast<int>(upper.size())), upper) << i;
        EXPECT_EQ(cellAt(7 + 2 * i, 10).colour, 1 + i);
        EXPECT_EQ(screenText(7 + 2 * i, 20, 11), pc::formatUsing("###,###,###", points)) << i;
    }
}

// The order of equal scores is part of the expectation: B comes before A when the new score is
// 100, but A before B when it is 1000. A stable sort would keep one order for both and fail. A new
// 300 stays below the old 300, while 301 passes it.
INSTANTIATE_TEST_SUITE_P(
    Scores, Sorting,
    ::testing::Values(
        SortCase{"BelowTheTable",
                 "ties.dat",
                 100,
                 {{900, "B"}, {900, "A"}, {500, "C"}, {300, "D"}, {100, "abcdefgh"}}},
        SortCase{"EqualToTheFourthStaysFifth",
                 "ties.dat",
                 300,
                 {{900, "B"}, {900, "A"}, {500, "C"}, {300, "D"}, {300, "abcdefgh"}}},
        SortCase{"OneMoreIsFourth",
                 "ties.dat",
                 301,
                 {{900, "B"}, {900, "A"}, {500, "C"}, {301, "abcdefgh"}, {300, "D"}}},
        SortCase{"OnTop",
                 "ties.dat",
                 1000,
                 {{1000, "abcdefgh"}, {900, "A"}, {900, "B"}, {500, "C"}, {300, "D"}}},
        SortCase{"Negative",
                 "ties.dat",
                 -5,
                 {{900, "B"}, {900, "A"}, {500, "C"}, {300, "D"}, {-5, "abcdefgh"}}},
        // Two empty slots are written back as empty quoted names.
        SortCase{"ThreeRecords",
                 "three_records.dat",
                 50,
                 {{1200, "ALPHA"}, {800, "bravo"}, {450, "Charlie"}, {50, "abcdefgh"}, {0, ""}}},
        // The fifth record read gives way to the new one; the sixth and
        // seventh are gone.
        SortCase{"SevenRecords",
                 "seven_records.dat",
                 100,
                 {{6000, "N1"}, {5000, "N2"}, {4000, "N3"}, {3000, "N4"}, {100, "abcdefgh"}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(HighScoreScreen, TuneEndsBeforeTheLastPrompt) {
    const std::vector<std::string> keys(std::begin(kEightLetters), std::end(kEightLetters));
    ASSERT_TRUE(play(0, keys).returned);
    // Must be an ASSERT: back() on an empty list is undefined, so the test may not go on without
    // tones.
    ASSERT_FALSE(host.tones().empty());
    const pc::Nanos tuneEnd = host.tones().back().end;
    const double tuneEndMs = static_cast<double>(tuneEnd) / kMs;
    // If the tune lasted longer, the closing Space would fall into it and the stops around its end
    // would prove nothing.
    ASSERT_LT(tuneEndMs, kFinalKeyMs);

    // The end measured in the full run is used again as a stop time, 1 ms before and 1 ms after.
    // This relies on the same score and keys giving the same timing on a fresh machine.
    play(0, keys, tuneEndMs - 1);
    EXPECT_NE(screenText(18, 15, 15), "Hit Any Key....");
    EXPECT_EQ(screenText(3, 13, 13), "HIGH SCORES!!");
    play(0, keys, tuneEndMs + 1);
    EXPECT_EQ(screenText(18, 15, 15), "Hit Any Key....");
    EXPECT_EQ(cellAt(18, 15).colour, 11);
    EXPECT_EQ(screenText(3, 6, 6), pc::cp437("▒▓▒▓▒▓"));
    EXPECT_EQ(screenText(3, 27, 7), pc::cp437("▓▒▓▒▓▒▓"));
    EXPECT_EQ(cellAt(3, 6).colour, 14);
    EXPECT_EQ(cellAt(3, 13).colour, 12);
}

// A failure after the handler is in force: the error screen with its number,
// one key, the end of the program; the file as the failure left it.
struct FailureCase {
    const char* label;
    const char* fixture;
    mode_t mode;
    bool atRead;  // the read fails, before the name is asked for
    // The number the error screen must show; errorScreenNumber gives -1 when that screen is
    // absent, so one comparison checks both.
    int number;
};
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.label;
}

class FailingScoreFile : public HighScoreScreen,
                         public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailingScoreFile, ShowsTheErrorScreenAndKeepsTheFile) {
    const FailureCase& c = GetParam();
    const std::string old = fixture(c.fixture);
    writeFile("scores.dat", old);
    ASSERT_EQ(::chmod("scores.dat", c.mode), 0);
    const std::vector<std::string> keys(std::begin(kEightLetters), std::end(kEightLetters));
    // The name keys, then the key for the error screen.
    const Outcome waiting = play(100, keys, c.atRead ? 900 : kFinalKeyMs - 1);
    EXPECT_EQ(waiting.runEnd, "until");
    EXPECT_EQ(errorScreenNumber(), c.number);
    EXPECT_EQ(screenText(4, 1, 65),
              "To Correct the problem delete the SCORES.DAT file, and try again.");
    EXPECT_EQ(cellAt(4, 1).colour, 11);
    EXPECT_EQ(screenText(7, 13, 15), "Hit Any Key....");
    EXPECT_EQ(cellAt(2, 1).colour, 14);

    // Run again without a limit, so that a key reaches the error screen: the first letter after a
    // read failure, the closing Space after a write failure.
    const Outcome ended = play(100, keys);
    EXPECT_TRUE(ended.programEnded);
    EXPECT_EQ(ended.status, 1);
    // Compared after both runs, so neither failure may have shortened or rewritten the old table.
    EXPECT_EQ(readFile("scores.dat"), old);
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"scores.dat"});
}

INSTANTIATE_TEST_SUITE_P(
    Files, FailingScoreFile,
    ::testing::Values(FailureCase{"ReadOnly", "three_records.dat", 0444, false, 70},
                      FailureCase{"DamagedNumber", "damaged_number.dat", 0644, true, 75},
                      FailureCase{"NumberTooLarge", "too_large.dat", 0644, true, 6},
                      FailureCase{"EndsInsideAName", "open_quote.dat", 0644, true, 62}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(HighScoreScreen, ErrorScreenNumberIsPrintedAsAnInteger) {
    writeFile("scores.dat", fixture("too_large.dat"));
    // No name keys are needed, because reading fails before the name is asked for.
    play(0, {}, 500);
    // The first 50 cells are the text up to and including the blank after the colon; the other
    // five must be a blank, the 6 and three blanks, with no decimal part.
    EXPECT_EQ(screenText(2, 1, 55), "Please write the error number down for reference:  6   ");
}

// A full disk, made real: a small memory file system in a mount namespace of
// a child process, filled up before the rewrite.
TEST_F(HighScoreScreen, FullDiskShowsSixtyOneAndKeepsTheOldTable) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a mount namespace";
    const std::string old = fixture("three_records.dat");
    const std::vector<std::string> keys(std::begin(kEightLetters), std::end(kEightLetters));
    // The child hands its findings back as text, because a failed expectation inside it would be
    // lost to the parent, and so would the files on its private mount.
    const std::string report = inChild([&] {
        if (::unshare(CLONE_NEWNS) != 0) return std::string("skip: no mount namespace");
        // A new namespace may still share mount events with the old one; making every mount
        // private keeps the tmpfs from appearing outside the child.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("skip: mounts not private");
        if (::mount("tmpfs", ".", "tmpfs", 0, "size=16k") != 0)
            return std::string("skip: no tmpfs");
        // The working directory still refers to the directory beneath the new mount; entering it
        // again by its path leads into the tmpfs.
        if (::chdir(directory.path().c_str()) != 0) return std::string("died: chdir");
        // Written before the filler, while there is still room for it.
        writeFile("scores.dat", old);
        std::string filler(4096, 'x');
        // Offers 64 KiB to a 16 KiB file system. The later writes are meant to fail, so the stream
        // state is not checked.
        for (int i = 0; i < 16; ++i) {
            std::ofstream out("filler." + std::to_string(i), std::ios::binary);
            out.write(filler.data(), static_cast<std::streamsize>(filler.size()));
        }
        const Outcome waiting = play(100, keys, kFinalKeyMs - 1);
        std::string files;
        // Leaves out the filler, so a temporary file left by the failed rewrite would show up in
        // the report.
        for (const std::string& name : directoryEntries())
            if (name.rfind("filler.", 0) != 0) files += name + " ";
        return std::to_string(errorScreenNumber()) + "|" + waiting.runEnd + "|" + files + "|" +
               readFile("scores.dat");
    });
    // The skip has to be raised here, in the parent; in the child it would not reach the test
    // runner.
    if (report.rfind("skip:", 0) == 0) GTEST_SKIP() << report;
    EXPECT_EQ(report, "61|until|scores.dat |" + old);
}

// The default file cannot be created (a directory that takes no new file,
// for a user who is not root): the handler is not run again for that
// failure; the program ends with its number, shown on the error screen as
// every other file failure is, after one key.
TEST_F(HighScoreScreen, FailureInsideTheHandlerShowsItsNumberOnTheErrorScreen) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    // The scratch directory starts out open to its owner only. With 0755 another user can enter
    // and list it but still cannot create a file there.
    ASSERT_EQ(::chmod(".", 0755), 0);
    const std::string report = inChild([&] {
        // The order matters: changing the groups needs root, which setuid gives up, so setuid
        // comes last.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            return std::string("died: cannot become nobody");
        try {
            // Stops at 900 ms, while the error screen still waits; the key at 1000 ms ends the
            // program in the second run.
            const Outcome waiting = play(100, {"a"}, 900);
            const std::string shown = std::to_string(errorScreenNumber()) + " " + waiting.runEnd +
                                      " " + screenText(7, 13, 15);
            const Outcome ended = play(100, {"a"});
            return shown + (ended.programEnded ? " ended " : " went on ") +
                   std::to_string(ended.status);
        } catch (const pc::Error& e) {
            // runProcedure does not catch pc::Error, so an error that escapes the handler arrives
            // here and gives a report that cannot match the expected one.
            return "error " + std::to_string(e.number) + " " + e.detail;
        }
    });
    EXPECT_EQ(report, "70 until Hit Any Key.... ended 1");
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace ending_test
