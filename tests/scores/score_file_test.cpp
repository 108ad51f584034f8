// SCORES.DAT: the records as written, the reading rules, the failures and
// their numbers, and a rewrite that never loses the old table.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ending_fixture.h"
#include "platform/error.h"
#include "scores/score_file.h"

namespace ending_test {
namespace {

const std::string kShadeName(8, '\xB1');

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

constexpr uid_t kNobody = 65534;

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

}  // namespace
}  // namespace ending_test
