// Files on Windows: the score table and every output file are new files
// moved over the old ones, never written half; a read-only table is kept;
// names are UTF-16 at the system's edge; the user's folders come from
// %APPDATA%.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "../scores/ending_fixture.h"
#include "app/options.h"
#include "app/places.h"
#include "host/file_path.h"
#include "host/output_file.h"
#include "host/windows_text.h"
#include "platform/error.h"
#include "platform/machine.h"
#include "scores/score_file.h"
#include "scores/score_file_io.h"

namespace {

namespace fs = std::filesystem;
using ending_test::ScratchDirectory;

// Gives each test its own scratch directory and a machine on a headless host. The tests name files
// relative to the current folder and check that folder's whole listing, so nothing else may be put
// there. Members are destroyed in reverse order, so the host goes before the directory.
class WindowsScoreFile : public ::testing::Test {
  protected:
    // Resets the machine with a default configuration, so no score path set by an earlier test
    // carries over. A test that needs its own path resets the machine again.
    void SetUp() override { pc::resetMachine(host_, {}); }
    ScratchDirectory directory_;
    host::HeadlessHost host_;
};

TEST_F(WindowsScoreFile, IsReplacedWholeAndLeavesNothingBeside) {
    // The temporary stream closes at the end of the statement; an open handle here would block the
    // move that replaces the file.
    std::ofstream("scores.dat", std::ios::binary) << "1,\"old\"\r\n";
    HighScoreTable slots{};
    slots[0] = {4200, "Windows!"};
    replaceScoreFile(formatScoreRecords(slots));
    EXPECT_EQ(readScoreFile()[0].points, 4200);
    EXPECT_EQ(readScoreFile()[0].name, "Windows!");
    // The whole listing is compared, so a temporary file left behind by the move fails the test as
    // surely as a missing table.
    EXPECT_EQ(ending_test::directoryEntries(), std::vector<std::string>{"scores.dat"});
}

TEST_F(WindowsScoreFile, AReadOnlyTableIsKeptAndGivesSeventy) {
    const std::string old = "7,\"kept\"\r\n";
    std::ofstream("scores.dat", std::ios::binary) << old;
    ASSERT_TRUE(SetFileAttributesW(L"scores.dat", FILE_ATTRIBUTE_READONLY));
    HighScoreTable slots{};
    slots[0] = {1, "new"};
    try {
        replaceScoreFile(formatScoreRecords(slots));
        ADD_FAILURE() << "a read-only table was replaced";
    } catch (const pc::Error& e) {
        EXPECT_EQ(e.number, scorefile::kPermissionDenied) << e.detail;
    }
    // Windows refuses to delete a read-only file, so the attribute comes off before the scratch
    // directory is cleaned up. ADD_FAILURE and EXPECT do not return, so this line is reached even
    // when the checks above fail.
    SetFileAttributesW(L"scores.dat", FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ending_test::readFile("scores.dat"), old);
    EXPECT_EQ(ending_test::directoryEntries(), std::vector<std::string>{"scores.dat"});
}

TEST_F(WindowsScoreFile, AMissingTableIsFiftyThreeAndAFolderSeventyFive) {
    try {
        readScoreFile();
        ADD_FAILURE() << "read a table that is not there";
    } catch (const pc::Error& e) {
        EXPECT_EQ(e.number, scorefile::kFileNotFound) << e.detail;
    }
    // The same name is now a folder. Windows answers "access denied" when a folder is opened as a
    // file, yet the number wanted is 75 and not the 70 of a permission error, so the two cases
    // have to be told apart.
    fs::create_directory("scores.dat");
    try {
        readScoreFile();
        ADD_FAILURE() << "read a folder as the table";
    } catch (const pc::Error& e) {
        EXPECT_EQ(e.number, scorefile::kPathFileAccessError) << e.detail;
    }
}

// Another program holding the table's lock file (LockFileEx, as any player
// who may open the file can): the rewrite waits a bounded time, in which the
// host is served, then gives up with 24 and the table as it was. Let go, the
// lock is taken at once.
TEST_F(WindowsScoreFile, ALockHeldElsewhereIsWaitedForABoundedTime) {
    const std::string old = "7,\"kept\"\r\n";
    std::ofstream("scores.dat", std::ios::binary) << old;
    // Run twice, once against the held lock and once after it is let go. The new 9 points go into
    // slot 4 and beat the old 7, so after sorting "new" is in slot 0.
    const auto rewrite = [] {
        updateScoreFile({}, [](HighScoreTable& slots) {
            slots[4] = {9, "new"};
            sortScoreSlots(slots);
        });
    };
    {
        // Opened with every kind of sharing, so only the byte lock below can stand in the way, not
        // a sharing violation.
        const HANDLE other = CreateFileW(L"scores.dat.lock", GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(other, INVALID_HANDLE_VALUE);
        OVERLAPPED at{};
        // Locks one byte at offset 0. Such a lock belongs to the handle, so a second handle in
        // this same process is shut out too, and the test needs no other program.
        ASSERT_TRUE(LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at));
        const pc::Nanos start = pc::machineTime();
        // The error is kept rather than checked in the handler, so the lock is released before an
        // ASSERT can leave the test.
        std::optional<pc::Error> failure;
        try {
            rewrite();
        } catch (const pc::Error& e) {
            failure = e;
        }
        const pc::Nanos waited = pc::machineTime() - start;
        OVERLAPPED whole{};
        // The range must be the one locked: offset 0, one byte.
        UnlockFileEx(other, 0, 1, 0, &whole);
        CloseHandle(other);
        ASSERT_TRUE(failure.has_value()) << "the lock was taken";
        EXPECT_EQ(failure->number, scorefile::kDeviceTimeout);
        EXPECT_EQ(failure->detail,
                  "scores.dat.lock has been held by another process for 5 s; the table is as it "
                  "was");
        EXPECT_GE(waited, kTableLockPatience);
        // The upper bound adds 30 s, in nanoseconds, to the patience: slack for a slow machine,
        // while an endless wait still fails.
        EXPECT_LT(waited, kTableLockPatience + 30'000'000'000LL) << "the wait has no bound";
        EXPECT_EQ(ending_test::readFile("scores.dat"), old);
    }
    rewrite();
    EXPECT_EQ(readScoreFile()[0].name, "new");
}

// Windows will not move a file over one that another program has open (a
// virus scanner, the indexer, another game reading the table before it takes
// the lock), even when that program shares it for deletion. The move is tried
// again for a bounded time; a table held open for longer is kept as it was.
TEST_F(WindowsScoreFile, ATableHeldOpenElsewhereIsWaitedForThenKept) {
    const std::string old = "7,\"kept\"\r\n";
    std::ofstream("scores.dat", std::ios::binary) << old;
    const HANDLE reader = CreateFileW(L"scores.dat", GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    HighScoreTable slots{};
    slots[0] = {1, "new"};
    const pc::Nanos start = pc::machineTime();
    std::optional<pc::Error> failure;
    try {
        replaceScoreFile(formatScoreRecords(slots));
    } catch (const pc::Error& e) {
        failure = e;
    }
    const pc::Nanos waited = pc::machineTime() - start;
    // Closed before the first ASSERT, so a failure leaves no handle that would keep the scratch
    // directory from being removed.
    CloseHandle(reader);
    ASSERT_TRUE(failure.has_value()) << "moved over a file that is open";
    EXPECT_EQ(failure->number, scorefile::kPermissionDenied) << failure->detail;
    // A single refused move returns at once; a second or more of machine time shows that it was
    // repeated.
    EXPECT_GE(waited, 1'000'000'000LL) << "not tried again";
    EXPECT_EQ(ending_test::readFile("scores.dat"), old);
    EXPECT_EQ(ending_test::directoryEntries(), std::vector<std::string>{"scores.dat"});
    // Let go of, it is replaced as ever.
    replaceScoreFile(formatScoreRecords(slots));
    EXPECT_EQ(readScoreFile()[0].name, "new");
}

// A folder where the lock file goes is no lock file: 75, naming it.
TEST_F(WindowsScoreFile, ALockFileThatIsAFolderIsRefusedAndNamed) {
    fs::create_directory("scores.dat.lock");
    try {
        updateScoreFile({}, [](HighScoreTable&) {});
        ADD_FAILURE() << "a folder was taken for the lock file";
    } catch (const pc::Error& e) {
        EXPECT_EQ(e.number, scorefile::kPathFileAccessError);
        EXPECT_EQ(e.detail,
                  "scores.dat.lock is not a lock file: remove it and play again (the "
                  "table is as it was)");
    }
    // The refusal comes before anything is written: no table existed, and none has been made.
    EXPECT_FALSE(fs::exists("scores.dat"));
}

// The numbers the error screen shows for the system's errors.
TEST(WindowsScoreFileErrors, AreThePeriodsNumbers) {
    // The same system error can have two numbers, depending on "creating". ERROR_FILE_NOT_FOUND is
    // 53 when reading, where the file itself is missing, but 76 when creating, where only its
    // folder can be.
    struct Case {
        DWORD error;
        bool creating;
        int number;
    };
    const Case cases[] = {
        {ERROR_FILE_NOT_FOUND, false, 53},
        {ERROR_FILE_NOT_FOUND, true, 76},
        {ERROR_PATH_NOT_FOUND, false, 76},
        {ERROR_ACCESS_DENIED, true, 70},
        {ERROR_SHARING_VIOLATION, true, 70},
        {ERROR_WRITE_PROTECT, true, 70},
        {ERROR_DISK_FULL, true, 61},
        {ERROR_HANDLE_DISK_FULL, true, 61},
        {ERROR_TOO_MANY_OPEN_FILES, false, 67},
        {ERROR_INVALID_NAME, true, 64},
        {ERROR_NOT_READY, false, 71},
        {ERROR_CRC, false, 72},
        {ERROR_BAD_NETPATH, false, 68},
        {ERROR_IO_DEVICE, true, 57},
        {ERROR_CALL_NOT_IMPLEMENTED, true, 75},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scoreFileErrorNumber(static_cast<int>(c.error), c.creating), c.number)
            << c.error << (c.creating ? " creating" : " reading");
    }
}

// --- output files ------------------------------------------------------------

class WindowsOutputFile : public ::testing::Test {
  protected:
    ScratchDirectory directory_;
};

TEST_F(WindowsOutputFile, ANameBeyondTheCodePageIsWrittenAsItIs) {
    // The name is UTF-8 spelled in bytes: C3 9F and E6 98 9F. A hex escape runs on for as long as
    // hex digits follow; here the "-" and the "." end it.
    const std::string name = "Schnappschu\xC3\x9F-\xE6\x98\x9F.png";  // "Schnappschuß-星.png"
    host::OutputFile out(name);
    out.write("picture");
    out.commit();
    EXPECT_EQ(ending_test::readFile(host::filePath(name)), "picture");
    EXPECT_EQ(ending_test::directoryEntries(), std::vector<std::string>{name});
    // For a missing file GetFileAttributesW returns a value with all bits set, the directory bit
    // included, so this also proves that the file exists under its UTF-16 name.
    EXPECT_EQ(GetFileAttributesW(host::wideText(name).c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST_F(WindowsOutputFile, ReplacesTheOldFileOnlyWhenCommitted) {
    std::ofstream("state.json", std::ios::binary) << "old";
    {
        host::OutputFile out("state.json");
        out.write("half of it");
    }  // not committed: the old one stays, the new one goes
    EXPECT_EQ(ending_test::readFile("state.json"), "old");
    EXPECT_EQ(ending_test::directoryEntries(), std::vector<std::string>{"state.json"});
    host::OutputFile out("state.json");
    out.write("new");
    out.commit();
    // The object is still alive here: commit itself puts the file in place, not the destructor.
    EXPECT_EQ(ending_test::readFile("state.json"), "new");
    EXPECT_EQ(ending_test::directoryEntries(), std::vector<std::string>{"state.json"});
}

TEST_F(WindowsOutputFile, RefusesWhatCannotBecomeAnOutput) {
    std::ofstream("kept.wav", std::ios::binary) << "mine";
    ASSERT_TRUE(SetFileAttributesW(L"kept.wav", FILE_ATTRIBUTE_READONLY));
    fs::create_directory("folder");
    // "reason" is a fragment looked for anywhere in the error's message, so the rest of the
    // wording may change freely.
    struct Case {
        const char* path;
        const char* reason;
    };
    const Case cases[] = {
        {"kept.wav", "read-only"},     {"folder", "directory"},
        {"folder\\", "directory"},     {"no-such-folder\\a.png", "no directory"},
        {"NUL", "not a regular file"},
    };
    for (const Case& c : cases) {
        try {
            host::checkOutputPath(c.path);
            ADD_FAILURE() << c.path << " was taken";
        } catch (const host::OutputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
                << c.path << ": " << e.what();
        }
    }
    SetFileAttributesW(L"kept.wav", FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ending_test::readFile("kept.wav"), "mine");
}

// --- places ------------------------------------------------------------------

TEST(WindowsPlaces, TheConfigFileAndTheTableLiveInAppData) {
    // An empty "config" means that no usual place exists. A trailing backslash must not be doubled
    // and a network path counts as absolute; a relative, empty or unset value is refused.
    struct Case {
        const char* appData;
        const char* config;
    };
    const Case cases[] = {
        {"C:\\Users\\Zo\xC3\xAB\\AppData\\Roaming",
         "C:\\Users\\Zo\xC3\xAB\\AppData\\Roaming\\marlovex\\marlovex.conf"},
        {"C:\\Users\\p\\AppData\\Roaming\\",
         "C:\\Users\\p\\AppData\\Roaming\\marlovex\\marlovex.conf"},
        {"\\\\server\\home\\p", "\\\\server\\home\\p\\marlovex\\marlovex.conf"},
        {"relative\\folder", ""},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appData ? c.appData : "(unset)");
        // Answers for APPDATA alone, so a lookup that relied on any other variable would get null
        // and fail the cases that expect a path.
        const Environment environment = [&](const char* name) -> const char* {
            return std::string(name) == "APPDATA" ? c.appData : nullptr;
        };
        EXPECT_EQ(usualConfigPath(environment), c.config);
        // Both lookups must agree on the folder. Without a usable one they differ: the config path
        // is just empty, while asking for the data directory throws.
        if (c.config[0] != '\0') {
            EXPECT_EQ(
                userDataDirectory(environment, "--xdg-scores").path + "\\marlovex\\marlovex.conf",
                c.config);
        } else {
            EXPECT_THROW(userDataDirectory(environment, "--xdg-scores"), OptionError);
        }
    }
}

TEST(WindowsPlaces, TheEnvironmentIsReadInUtf8) {
    // Set through the wide call, which does not update the C runtime's own copy of the
    // environment; the value has to be read from the system and turned into UTF-8.
    ASSERT_TRUE(SetEnvironmentVariableW(L"MARLOVEX_TEST_PLACE", L"C:\\Zo\u00EB\\\u661F"));
    const char* value = environmentVariable("MARLOVEX_TEST_PLACE");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "C:\\Zo\xC3\xAB\\\xE6\x98\x9F");
    EXPECT_EQ(environmentVariable("MARLOVEX_TEST_NOT_SET"), nullptr);
}

// The table's folder under %APPDATA% is made on its first write.
TEST_F(WindowsScoreFile, TheDataFoldersTableIsMadeWithItsFolders) {
    pc::MachineConfig config;
    // Neither the "Zoë" folder nor the one inside it exists yet, so two levels have to be made,
    // one with a name outside ASCII.
    config.scoreFile.path =
        host::utf8Path(fs::current_path()) + "\\Zo\xC3\xAB\\marlovex\\scores.dat";
    config.scoreFile.makeDirectory = true;
    pc::resetMachine(host_, config);
    // A missing table is no error here, unlike in readScoreFile, which gives 53: the edit starts
    // from a table without it, and 99 points in slot 4 sort to slot 0.
    const HighScoreTable written = updateScoreFile({}, [](HighScoreTable& slots) {
        slots[4] = {99, "appdata!"};
        sortScoreSlots(slots);
    });
    EXPECT_EQ(written[0].points, 99);
    EXPECT_EQ(readScoreFile()[0].name, "appdata!");
    // Looks the file up by its relative name, which shows that the absolute path given above led
    // to the same place.
    EXPECT_TRUE(fs::exists(host::filePath("Zo\xC3\xAB\\marlovex\\scores.dat")));
}

}  // namespace
