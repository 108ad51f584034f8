// SCORES.DAT: the records as written, the reading rules, the failures and
// their numbers, and a rewrite that never loses the old table.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include "../support/lock_holder.h"
#include "../support/paths.h"
#include "child_process.h"
#include "ending_fixture.h"
#include "platform/error.h"
#include "scores/score_file.h"
#include "scores/score_file_io.h"

namespace ending_test {
namespace {

const std::string kShadeName(8, '\xB1');
constexpr uid_t kNobody = 65534;

HighScoreTable table(std::vector<HighScoreEntry> entries) {
    HighScoreTable slots{};
    std::copy(entries.begin(), entries.end(), slots.begin());
    return slots;
}

// The number of the pc::Error the call raises, or 0.
int errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const pc::Error& e) {
        return e.number;
    }
    return 0;
}

void expectTable(const HighScoreTable& got, const HighScoreTable& want) {
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].points, want[i].points) << "slot " << i + 1;
        EXPECT_EQ(got[i].name, want[i].name) << "slot " << i + 1;
    }
}

TEST(ScoreRecords, AreWrittenAsPointsCommaQuotedNameAndCrLf) {
    const std::string bytes = formatScoreRecords(table(
        {{-2500, "minus"}, {0, ""}, {2147483647, "a, b  c"}, {7, "x"}, {-2147483647 - 1, "z"}}));
    EXPECT_EQ(bytes,
              "-2500,\"minus\"\r\n0,\"\"\r\n2147483647,\"a, b  c\"\r\n7,\"x\"\r\n"
              "-2147483648,\"z\"\r\n");
}

TEST(ScoreRecords, QuoteInANameIsWrittenAsAnApostropheSoTheFileStaysReadable) {
    const HighScoreTable slots = table({{500, "ab\"cd\"ef"}, {400, "plain"}});
    const std::string bytes = formatScoreRecords(slots);
    EXPECT_EQ(bytes.substr(0, 16), "500,\"ab'cd'ef\"\r\n");
    expectTable(parseScoreRecords(bytes), table({{500, "ab'cd'ef"}, {400, "plain"}}));
}

TEST(ScoreRecords, EveryByteOfANameSurvivesAWriteAndARead) {
    std::string name;
    for (int c = 1; c < 256; ++c)
        if (c != '"' && c != 26) name += static_cast<char>(c);
    const HighScoreTable slots = table({{1, name}, {2, "\r\n"}, {3, " lead"}, {4, "trail "}});
    expectTable(parseScoreRecords(formatScoreRecords(slots)), slots);
}

struct ReadCase {
    const char* fixture;
    HighScoreTable want;
};
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.fixture;
}

class ScoreFileReading : public ::testing::TestWithParam<ReadCase> {
  protected:
    ScratchDirectory directory;
};

TEST_P(ScoreFileReading, FillsTheFiveSlots) {
    writeFile("scores.dat", fixture(GetParam().fixture));
    expectTable(readScoreFile(), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ScoreFileReading,
    ::testing::Values(
        ReadCase{"three_records.dat", table({{1200, "ALPHA"}, {800, "bravo"}, {450, "Charlie"}})},
        ReadCase{"seven_records.dat",
                 table({{6000, "N1"}, {5000, "N2"}, {4000, "N3"}, {3000, "N4"}, {2000, "N5"}})},
        ReadCase{"negative.dat",
                 table({{-2500, "minus"}, {0, "zero"}, {-2147483647 - 1, "lowest"}})},
        ReadCase{"commas_blanks.dat", table({{700, "a, b  c"}, {650, "bare name"}, {600, "  "}})},
        ReadCase{"ctrl_z.dat", table({{300, "one"}, {200, "two"}})}),
    [](const auto& info) {
        std::string name = info.param.fixture;
        return name.substr(0, name.find('.'));
    });

struct DamageCase {
    const char* label;
    const char* fixture;  // the bytes come from this fixture when it is set
    std::string bytes;
    int number;
};
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.label;
}

class DamagedScoreFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedScoreFile, RaisesItsNumber) {
    const DamageCase& c = GetParam();
    const std::string bytes = c.fixture != nullptr ? fixture(c.fixture) : c.bytes;
    EXPECT_EQ(errorOf([&] { parseScoreRecords(bytes); }), c.number);
}

INSTANTIATE_TEST_SUITE_P(
    Records, DamagedScoreFile,
    ::testing::Values(DamageCase{"PointsNotANumber", "damaged_number.dat", "", 75},
                      DamageCase{"PointsTooLarge", "too_large.dat", "", 6},
                      DamageCase{"PointsTooSmall", nullptr, "-2147483649,\"x\"\r\n", 6},
                      DamageCase{"ManyDigits", nullptr, "99999999999999999999999,\"x\"\r\n", 6},
                      DamageCase{"NameNeverClosed", "open_quote.dat", "", 62},
                      DamageCase{"EndsAfterThePoints", nullptr, "100,\"a\"\r\n200,", 62},
                      DamageCase{"CtrlZInsideARecord", nullptr, "100,\x1a\"a\"\r\n", 62},
                      DamageCase{"SignWithoutDigits", nullptr, "-,\"a\"\r\n", 75}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ScoreFileErrors, SystemFailuresMapOntoTheScreenNumbers) {
    struct Case {
        int systemError;
        bool creating;
        int number;
    };
    const Case cases[] = {
        {ENOENT, false, 53},  {ENOENT, true, 76},       {EACCES, true, 70},  {EPERM, true, 70},
        {EROFS, true, 70},    {ENOSPC, true, 61},       {EDQUOT, true, 61},  {EIO, false, 57},
        {ENOTDIR, false, 76}, {ENAMETOOLONG, true, 64}, {EMFILE, false, 67}, {ENFILE, true, 67},
        {EISDIR, false, 75},  {ELOOP, true, 75},        {EBUSY, true, 75},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scoreFileErrorNumber(c.systemError, c.creating), c.number)
            << std::strerror(c.systemError) << (c.creating ? " creating" : " reading");
}

// Every number the error screen can show for the table is explained to the
// player, in the README's table and in the manual page; a missing table (53)
// is never shown.
TEST(ScoreFileErrors, EveryNumberShownIsExplainedInTheReadmeAndTheManual) {
    std::set<int> shown = {scorefile::kOverflow, scorefile::kDeviceTimeout,
                           scorefile::kInputPastEnd, scorefile::kPathFileAccessError};
    for (int e = 1; e < 256; ++e)
        for (bool creating : {false, true}) shown.insert(scoreFileErrorNumber(e, creating));
    shown.erase(scorefile::kFileNotFound);
    const std::string readme = readFile(testsupport::sourcePath("README.md"));
    const std::string manual = readFile(testsupport::buildPath("marlovex.6"));
    for (int number : shown) {
        EXPECT_NE(readme.find("\n| " + std::to_string(number) + " | "), std::string::npos)
            << number << " is not in the README's table of errors";
        EXPECT_NE(manual.find("\n.B " + std::to_string(number) + "\n"), std::string::npos)
            << number << " is not in the manual page's ERRORS";
    }
}

class ScoreFileOnDisk : public ::testing::Test {
  protected:
    ScratchDirectory directory;
};

TEST_F(ScoreFileOnDisk, MissingFileIsErrorFiftyThree) {
    EXPECT_EQ(errorOf([] { readScoreFile(); }), 53);
}

TEST_F(ScoreFileOnDisk, DefaultFileIsFiveShadeRecordsOfSeventyBytes) {
    writeDefaultScoreFile();
    const std::string bytes = readFile("scores.dat");
    EXPECT_EQ(bytes.size(), 70u);
    std::string record = "0,\"" + kShadeName + "\"\r\n";
    EXPECT_EQ(bytes, record + record + record + record + record);
    expectTable(
        readScoreFile(),
        table(
            {{0, kShadeName}, {0, kShadeName}, {0, kShadeName}, {0, kShadeName}, {0, kShadeName}}));
}

TEST_F(ScoreFileOnDisk, ReplacingLeavesOnlyTheNewFileWithItsOldMode) {
    writeFile("scores.dat", fixture("seven_records.dat"));
    ::chmod("scores.dat", 0640);
    replaceScoreFile("1,\"a\"\r\n");
    EXPECT_EQ(readFile("scores.dat"), "1,\"a\"\r\n");
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"scores.dat"});
    struct stat st {};
    ASSERT_EQ(::stat("scores.dat", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ScoreFileOnDisk, ALinkIsWrittenThroughAndStaysALink) {
    writeFile("kept.dat", fixture("three_records.dat"));
    ASSERT_EQ(::symlink("kept.dat", "scores.dat"), 0);
    replaceScoreFile("2,\"b\"\r\n");
    EXPECT_EQ(readFile("kept.dat"), "2,\"b\"\r\n");
    struct stat st {};
    ASSERT_EQ(::lstat("scores.dat", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// Who may write where, and what a rewrite then does. The cases run in a
// child process as the given user: root passes every permission check of
// the system, so the read-only file must be caught by its mode bits; the
// unprivileged user meets the system's own refusals.
struct PermissionCase {
    const char* label;
    bool asNobody;
    bool directoryOwnedByNobody;
    mode_t fileMode;  // 0: no scores.dat
    int number;       // 0: the rewrite succeeds
};
void PrintTo(const PermissionCase& c, std::ostream* os) {
    *os << c.label;
}

class ScoreFilePermissions : public ::testing::TestWithParam<PermissionCase> {
  protected:
    ScratchDirectory directory;
};

TEST_P(ScoreFilePermissions, RewriteKeepsAProtectedFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up the owners";
    const PermissionCase& c = GetParam();
    const std::string old = fixture("three_records.dat");
    const std::string replacement = "9,\"new\"\r\n";
    if (c.fileMode != 0) {
        writeFile("scores.dat", old);
        ASSERT_EQ(::chmod("scores.dat", c.fileMode), 0);
    }
    ASSERT_EQ(::chmod(".", 0755), 0);
    if (c.directoryOwnedByNobody) {
        ASSERT_EQ(::chown(".", kNobody, kNobody), 0);
    }

    const std::string report = inChild([&] {
        if (c.asNobody &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            return std::string("died: cannot become nobody");
        return std::to_string(errorOf([&] { replaceScoreFile(replacement); }));
    });
    EXPECT_EQ(report, std::to_string(c.number));
    if (c.fileMode != 0) {
        EXPECT_EQ(readFile("scores.dat"), c.number == 0 ? replacement : old);
    }
    const std::vector<std::string> onlyTheFile{"scores.dat"};
    EXPECT_EQ(directoryEntries(), c.fileMode != 0 ? onlyTheFile : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Users, ScoreFilePermissions,
                         ::testing::Values(
                             // Root could rename over a read-only file; the mode bits stop it.
                             PermissionCase{"RootAndReadOnlyFile", false, false, 0444, 70},
                             // The directory would take the new file, but scores.dat is not ours.
                             PermissionCase{"NobodyAndSomeoneElsesFile", true, true, 0644, 70},
                             // The directory takes no new file; a writable scores.dat is
                             // written where it is.
                             PermissionCase{"NobodyWritesInPlace", true, false, 0666, 0},
                             PermissionCase{"NobodyNeitherFileNorDirectory", true, false, 0644, 70},
                             PermissionCase{"NobodyCannotCreate", true, false, 0, 70}),
                         [](const auto& info) { return std::string(info.param.label); });

// The points field is a number as the period's reader took it into an
// integer: sign, digits, a decimal point, an exponent, rounded to the
// nearest whole number with halves to the even one.
TEST(ScorePoints, AreReadAsNumbersAndRoundedHalfToEven) {
    struct Case {
        const char* text;
        std::int32_t points;
    };
    const Case cases[] = {
        {"0", 0},
        {"", 0},
        {"+7", 7},
        {"-2500", -2500},
        {"007", 7},
        {"1.5", 2},
        {"2.5", 2},
        {"3.5", 4},
        {"0.5", 0},
        {"0.51", 1},
        {"-1.5", -2},
        {"-0.5", 0},
        {"2.4999", 2},
        {"0.50000000000000000001", 1},
        {"1E3", 1000},
        {"1e3", 1000},
        {"1D2", 100},
        {"1E+3", 1000},
        {"12.34E1", 123},
        {"125E-1", 12},
        {"135E-1", 14},
        {"5.", 5},
        {".5", 0},
        {".75", 1},
        {"1E-5", 0},
        {"0E999999999999", 0},
        {"0.0000000000000000000002147483647E31", 2147483647},
        {"2147483647.4", 2147483647},
        {"2147483646.5", 2147483646},
        {"-2147483648.5", -2147483647 - 1},
        {"2147483647", 2147483647},
    };
    for (const Case& c : cases) {
        int number = 0;
        std::int32_t points = -1;
        try {
            points = scorePoints(c.text);
        } catch (const pc::Error& e) {
            number = e.number;
        }
        EXPECT_EQ(number, 0) << "'" << c.text << "'";
        EXPECT_EQ(points, c.points) << "'" << c.text << "'";
    }
}

TEST(ScorePoints, NotANumberIsSeventyFiveAndTooLargeIsSix) {
    struct Case {
        const char* text;
        int number;
    };
    const Case cases[] = {
        {"abc", 75},
        {"12x4", 75},
        {"1.2.3", 75},
        {"1E", 75},
        {"1E+", 75},
        {"E3", 75},
        {".", 75},
        {"-", 75},
        {"--1", 75},
        {"1-", 75},
        {"1E3.5", 75},
        {"0x10", 75},
        {"2147483647.5", 6},
        {"2147483648", 6},
        {"-2147483649", 6},
        {"-2147483648.6", 6},
        {"1E10", 6},
        {"3E9", 6},
        {"1E999999999999", 6},
        {"99999999999999999999999", 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { scorePoints(c.text); }), c.number) << "'" << c.text << "'";
}

TEST(ScoreRecords, PointsWithAFractionOrAnExponentReadAsTheirNumber) {
    expectTable(parseScoreRecords("1.5,\"a\"\r\n1E3,\"b\"\r\n-2.5E0 ,\"c\"\r\n"),
                table({{2, "a"}, {1000, "b"}, {-2, "c"}}));
}

// The place of the table for the procedures below; the machine goes back
// to the game's own place (scores.dat here) afterwards.
class ScoreFileAt : public ::testing::Test {
  protected:
    void place(const pc::ScoreFilePlace& where) {
        pc::MachineConfig config;
        config.scoreFile = where;
        pc::resetMachine(host, config);
    }
    void TearDown() override { pc::resetMachine(host); }

    ScratchDirectory directory;
    host::HeadlessHost host;
};

// What is not a plain file of a sensible size is refused at once, without
// waiting on it and without reading it whole: the error screen's 75, the
// file as it was.
TEST_F(ScoreFileAt, OnlyARegularFileOfAtMostSixtyFourKilobytesIsRead) {
    const std::string table = fixture("three_records.dat");
    struct Case {
        const char* label;
        std::function<void()> make;
        int number;
    };
    const Case cases[] = {
        {"a pipe", [] { ASSERT_EQ(::mkfifo("scores.dat", 0644), 0); }, 75},
        {"a link to an endless device", [] { ASSERT_EQ(::symlink("/dev/zero", "scores.dat"), 0); },
         75},
        {"a directory", [] { ASSERT_EQ(::mkdir("scores.dat", 0755), 0); }, 75},
        {"a table padded to one byte over the bound",
         [&] {
             writeFile("scores.dat", table + std::string(kScoreFileLimit - table.size() + 1, ' '));
         },
         75},
        {"a sparse file of two gigabytes",
         [] {
             const int fd = ::open("scores.dat", O_WRONLY | O_CREAT, 0644);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::ftruncate(fd, off_t{2} << 30), 0);
             ::close(fd);
         },
         75},
        {"a table padded to the bound exactly",
         [&] { writeFile("scores.dat", table + std::string(kScoreFileLimit - table.size(), ' ')); },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all("scores.dat");
        c.make();
        struct stat before {};
        ASSERT_EQ(::lstat("scores.dat", &before), 0);
        EXPECT_EQ(errorOf([] { readScoreFile(); }), c.number);
        struct stat after {};
        ASSERT_EQ(::lstat("scores.dat", &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtime, before.st_mtime);
    }
    // Nor is anything but a regular file written: a pipe would hold the
    // rewrite for ever.
    std::filesystem::remove_all("scores.dat");
    ASSERT_EQ(::mkfifo("target", 0644), 0);
    ASSERT_EQ(::symlink("target", "scores.dat"), 0);
    EXPECT_EQ(errorOf([] { replaceScoreFile("1,\"a\"\r\n"); }), 75);
}

// A rewrite by root of a user's table leaves it the user's, and only its
// permission bits pass to the new file.
TEST_F(ScoreFileAt, RewriteKeepsTheOwnerAndOnlyThePermissionBits) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the table another owner";
    struct Case {
        uid_t owner;
        gid_t group;
        mode_t mode;
        mode_t kept;
    };
    const Case cases[] = {
        {kNobody, kNobody, 0644, 0644},  {kNobody, 0, 0640, 0640},        {0, kNobody, 06777, 0777},
        {kNobody, kNobody, 04755, 0755}, {kNobody, kNobody, 01666, 0666},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.owner) + ":" + std::to_string(c.group) + " mode " +
                     std::to_string(c.mode));
        writeFile("scores.dat", fixture("three_records.dat"));
        ASSERT_EQ(::chown("scores.dat", c.owner, c.group), 0);
        ASSERT_EQ(::chmod("scores.dat", c.mode), 0);
        replaceScoreFile("1,\"a\"\r\n");
        struct stat st {};
        ASSERT_EQ(::stat("scores.dat", &st), 0);
        EXPECT_EQ(readFile("scores.dat"), "1,\"a\"\r\n");
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, c.group);
        EXPECT_EQ(st.st_mode & 07777, c.kept);
    }
}

// In a directory that others may write (/tmp, sticky or not, a group's
// shared directory, another user's directory), a link named scores.dat may
// have been planted by one of them: it is followed only when it and the
// file it names are the player's own. Elsewhere a link is followed as
// always.
TEST_F(ScoreFileAt, LinksInASharedDirectoryAreFollowedOnlyWhenTheyAreOurs) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's link";
    struct Case {
        const char* label;
        mode_t directoryMode;
        uid_t directoryOwner;
        uid_t linkOwner;
        uid_t targetOwner;
        bool followed;
    };
    const Case cases[] = {
        {"another's link in a shared directory", 01777, 0, kNobody, 0, false},
        {"our link to another's file in a shared directory", 01777, 0, 0, kNobody, false},
        {"our link to our file in a shared directory", 01777, 0, 0, 0, true},
        {"another's link in a sticky directory only we write", 01755, 0, kNobody, 0, true},
        {"another's link in a directory everyone writes, not sticky", 0777, 0, kNobody, 0, false},
        {"our link to our file in a directory everyone writes", 0777, 0, 0, 0, true},
        {"another's link in a directory its group writes", 0775, 0, kNobody, 0, false},
        {"its owner's link in another user's directory", 0755, kNobody, kNobody, 0, false},
        {"our link to our file in another user's directory", 0755, kNobody, 0, 0, true},
    };
    const std::string old = fixture("three_records.dat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove("scores.dat");
        writeFile("victim", old);
        ASSERT_EQ(::chown("victim", c.targetOwner, c.targetOwner), 0);
        ASSERT_EQ(::symlink("victim", "scores.dat"), 0);
        ASSERT_EQ(::lchown("scores.dat", c.linkOwner, c.linkOwner), 0);
        ASSERT_EQ(::chown(".", c.directoryOwner, 0), 0);
        ASSERT_EQ(::chmod(".", c.directoryMode), 0);
        EXPECT_EQ(errorOf([] { readScoreFile(); }), c.followed ? 0 : 70);
        EXPECT_EQ(errorOf([] { replaceScoreFile("5,\"e\"\r\n"); }), c.followed ? 0 : 70);
        EXPECT_EQ(readFile("victim"), c.followed ? "5,\"e\"\r\n" : old);
        ASSERT_EQ(::chown(".", 0, 0), 0);
        ASSERT_EQ(::chmod(".", 0755), 0);
    }
}

// A lock that another process holds on the table (flock(1), as any player
// of a shared table may take it) is waited for in real time, which machine
// time follows, and only so long: then error 24, the table as it was (or
// still none), and nothing left of this game. Once the lock is let go the
// same rewrite goes through.
TEST_F(ScoreFileAt, ALockHeldByAnotherProcessIsWaitedForABoundedTime) {
    place({});
    const std::string old = fixture("three_records.dat");
    const auto rewrite = [] {
        updateScoreFile({}, [](HighScoreTable& slots) { slots[4] = {9, "new"}; });
    };
    struct Case {
        const char* label;
        bool table;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"the rewrite after the name entry", true, rewrite},
        {"the default table where there is none", false, [] { writeDefaultScoreFile(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const std::string& name : directoryEntries()) std::filesystem::remove(name);
        if (c.table) writeFile("scores.dat", old);
        std::vector<std::string> before = directoryEntries();
        {
            const testsupport::LockHolder holder("scores.dat.lock");
            ASSERT_TRUE(holder.held()) << "flock(1) did not take the lock";
            before.push_back("scores.dat.lock");
            std::sort(before.begin(), before.end());
            const pc::Nanos start = pc::machineTime();
            std::optional<pc::Error> failure;
            try {
                c.call();
            } catch (const pc::Error& e) {
                failure = e;
            }
            const pc::Nanos waited = pc::machineTime() - start;
            std::printf("%s: waited %.3f s for the lock\n", c.label, waited / 1e9);
            ASSERT_TRUE(failure.has_value()) << "the lock was taken";
            EXPECT_EQ(failure->number, 24);
            EXPECT_EQ(failure->detail,
                      "scores.dat.lock has been held by another process for 5 s; the table is as "
                      "it was");
            EXPECT_GE(waited, kTableLockPatience);
            EXPECT_LT(waited, kTableLockPatience + 30'000 * kMs) << "the wait has no bound";
            EXPECT_EQ(directoryEntries(), before);
            EXPECT_EQ(readFile("scores.dat"), c.table ? old : "");
        }
        c.call();
        EXPECT_EQ(directoryEntries(), std::vector<std::string>{"scores.dat"});
    }
}

// A lock file that is not a plain file is neither followed, nor opened to
// wait on, nor taken for the table's fault: error 75 with the lock file
// named, and the table and whatever the link names as they were.
TEST_F(ScoreFileAt, ALockFileThatIsNotAPlainFileIsRefusedAndNamed) {
    place({});
    const std::string old = fixture("three_records.dat");
    struct Case {
        const char* label;
        std::function<void()> make;
        const char* kind;
    };
    const Case cases[] = {
        {"a link to a file", [] { ASSERT_EQ(::symlink("victim", "scores.dat.lock"), 0); },
         "a symbolic link"},
        {"a link to nothing", [] { ASSERT_EQ(::symlink("nowhere", "scores.dat.lock"), 0); },
         "a symbolic link"},
        {"a pipe", [] { ASSERT_EQ(::mkfifo("scores.dat.lock", 0644), 0); }, "a pipe (FIFO)"},
        {"a directory", [] { ASSERT_EQ(::mkdir("scores.dat.lock", 0755), 0); }, "a directory"},
    };
    for (const Case& c : cases) {
        for (bool table : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (table ? ", a table" : ", no table"));
            for (const std::string& name : directoryEntries()) std::filesystem::remove_all(name);
            writeFile("victim", "mine\n");
            if (table) writeFile("scores.dat", old);
            c.make();
            const std::vector<std::string> before = directoryEntries();
            std::optional<pc::Error> failure;
            try {
                if (table) {
                    updateScoreFile({}, [](HighScoreTable& slots) { slots[4] = {9, "new"}; });
                } else {
                    writeDefaultScoreFile();
                }
            } catch (const pc::Error& e) {
                failure = e;
            }
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->number, 75);
            EXPECT_EQ(failure->detail, "scores.dat.lock is " + std::string(c.kind) +
                                           ", not a lock file: remove it and play again (the "
                                           "table is as it was)");
            EXPECT_EQ(directoryEntries(), before);
            EXPECT_EQ(readFile("victim"), "mine\n");
            EXPECT_EQ(readFile("scores.dat"), table ? old : "");
        }
    }
}

// A table brought from the old PC keeps its DOS name: SCORES.DAT in any
// letter case is the table when there is no scores.dat; a file the player
// named exactly is taken only by that name.
TEST_F(ScoreFileAt, AnOldTableInAnyLetterCaseIsTheTableWhenScoresDatIsMissing) {
    struct Case {
        const char* label;
        std::vector<std::string> files;  // each holds a table naming the file
        bool anyLetterCase;
        std::string table;  // the file read and rewritten; none: 53
    };
    const Case cases[] = {
        {"upper case", {"SCORES.DAT"}, true, "SCORES.DAT"},
        {"mixed case", {"Scores.Dat"}, true, "Scores.Dat"},
        {"the lower-case name first", {"SCORES.DAT", "scores.dat"}, true, "scores.dat"},
        {"of two, the first by name", {"scores.DAT", "SCORES.dat"}, true, "SCORES.dat"},
        {"a name the player gave", {"SCORES.DAT"}, false, ""},
        {"another name", {"scores.dat.old", "SCORES.BAK"}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const std::string& name : directoryEntries()) std::filesystem::remove(name);
        place({.path = "scores.dat", .anyLetterCase = c.anyLetterCase, .makeDirectory = false});
        for (const std::string& name : c.files) writeFile(name, "7,\"" + name + "\"\r\n");
        if (c.table.empty()) {
            EXPECT_EQ(errorOf([] { readScoreFile(); }), 53);
            continue;
        }
        EXPECT_EQ(readScoreFile()[0].name, c.table);
        updateScoreFile({}, [](HighScoreTable& slots) { slots[4] = {9, "new"}; });
        EXPECT_EQ(readFile(c.table),
                  "7,\"" + c.table + "\"\r\n0,\"\"\r\n0,\"\"\r\n0,\"\"\r\n9,\"new\"\r\n");
        std::vector<std::string> files = c.files;
        std::sort(files.begin(), files.end());
        EXPECT_EQ(directoryEntries(), files) << "no other file is made";
    }
}

// The standard place is made when the table is first written there, for the
// player alone; reading alone makes nothing.
TEST_F(ScoreFileAt, TheStandardPlaceIsMadeOnFirstWrite) {
    place({.path = "data/marlovex/scores.dat", .anyLetterCase = true, .makeDirectory = true});
    EXPECT_EQ(errorOf([] { readScoreFile(); }), 53);
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{});
    writeDefaultScoreFile();
    EXPECT_EQ(readScoreFile()[0].name, kShadeName);
    struct stat st {};
    ASSERT_EQ(::stat("data/marlovex", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"data"});
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("data/marlovex"),
                            std::filesystem::directory_iterator()),
              1);

    // Another place names its directory as it is: a missing one is "path
    // not found".
    place({.path = "elsewhere/scores.dat", .anyLetterCase = false, .makeDirectory = false});
    EXPECT_EQ(errorOf([] { writeDefaultScoreFile(); }), 76);
}

// The notice at start: a table that exists and cannot be read is named with
// its error number; a readable or missing one gives none.
TEST_F(ScoreFileAt, ADamagedTableIsNoticedWithItsNumber) {
    struct Case {
        const char* fixture;
        const char* name;
        int number;  // 0: no notice
    };
    const Case cases[] = {
        {nullptr, "scores.dat", 0},
        {"three_records.dat", "scores.dat", 0},
        {"damaged_number.dat", "scores.dat", 75},
        {"too_large.dat", "scores.dat", 6},
        {"open_quote.dat", "SCORES.DAT", 62},
    };
    for (const Case& c : cases) {
        for (const std::string& name : directoryEntries()) std::filesystem::remove(name);
        if (c.fixture != nullptr) writeFile(c.name, fixture(c.fixture));
        const std::optional<std::string> notice = damagedScoreFileNotice();
        if (c.number == 0) {
            EXPECT_FALSE(notice.has_value()) << c.fixture << ": " << *notice;
            continue;
        }
        ASSERT_TRUE(notice.has_value()) << c.fixture;
        EXPECT_EQ(*notice, std::string(c.name) + " is damaged (error " + std::to_string(c.number) +
                               "): the game will show its error screen at the end; delete it "
                               "to start a new table");
    }
    EXPECT_EQ(readFile("SCORES.DAT"), fixture("open_quote.dat")) << "the notice changes nothing";
}

// A table shared beside the disk (the page's, in the browser's storage, which
// another tab may have changed since this game read it): it is brought onto
// the disk under the lock before the table is read again, so the other
// game's entry is kept, and the table as written is handed back, as is the
// default table the error handler writes.
TEST_F(ScoreFileAt, ASharedTableIsTakenBeforeTheRereadAndGivenBackAsWritten) {
    std::string shared = "500,\"other\"\r\n";
    std::vector<std::string> calls;
    pc::ScoreFilePlace where{.path = "scores.dat", .anyLetterCase = true, .makeDirectory = false};
    where.takeShared = [&] {
        calls.push_back("take");
        writeFile("scores.dat", shared);
    };
    where.giveShared = [&] {
        calls.push_back("give");
        shared = readFile("scores.dat");
    };
    place(where);
    const HighScoreTable written = updateScoreFile(table({{-1, "old"}}), [](HighScoreTable& slots) {
        slots[4] = {42, "mine"};
        sortScoreSlots(slots);
    });
    EXPECT_EQ(calls, (std::vector<std::string>{"take", "give"}));
    EXPECT_EQ(shared, "500,\"other\"\r\n42,\"mine\"\r\n0,\"\"\r\n0,\"\"\r\n0,\"\"\r\n");
    expectTable(written, table({{500, "other"}, {42, "mine"}}));

    // Another tab started a new table (there is none): the default one is
    // written and handed back.
    shared.clear();
    where.takeShared = [&] { std::filesystem::remove("scores.dat"); };
    place(where);
    writeDefaultScoreFile();
    const std::string record = "0,\"" + kShadeName + "\"\r\n";
    EXPECT_EQ(shared, record + record + record + record + record);
}

// Games that finish together: each read the table when its high score
// screen began, then all rewrite it at once. Every entry good enough for the
// top four is kept, and the lock leaves nothing behind.
TEST_F(ScoreFileAt, GamesFinishingTogetherKeepEveryEntryOfTheTopFour) {
    constexpr int kGames = 12;
    // A game that finds the lock taken waits on this machine's host.
    place({});
    writeDefaultScoreFile();
    int barrier[2];
    ASSERT_EQ(::pipe(barrier), 0);
    std::vector<pid_t> games;
    for (int k = 1; k <= kGames; ++k) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(barrier[1]);
            int status = 0;
            try {
                const HighScoreTable atStart = readScoreFile();
                char go;
                // Every game waits here until all have read the table.
                if (::read(barrier[0], &go, 1) != 0) status = 2;
                const HighScoreEntry entry{100 * k, "game" + std::to_string(k)};
                updateScoreFile(atStart, [&](HighScoreTable& slots) {
                    slots[4] = entry;
                    sortScoreSlots(slots);
                });
            } catch (...) {
                status = 1;
            }
            ::_exit(status);
        }
        games.push_back(pid);
    }
    ::close(barrier[0]);
    ::close(barrier[1]);
    for (pid_t pid : games) {
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const HighScoreTable kept = readScoreFile();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(kept[static_cast<std::size_t>(i)].points, 100 * (kGames - i));
        EXPECT_EQ(kept[static_cast<std::size_t>(i)].name, "game" + std::to_string(kGames - i));
    }
    EXPECT_LT(kept[4].points, 100 * (kGames - 3));
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"scores.dat"});
}

}  // namespace
}  // namespace ending_test
