// Where the high score table lives: the options and the environment that
// choose the place, and the real program keeping its table there, alone and
// with many games finishing together in one directory.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "../scores/ending_fixture.h"
#include "../support/lock_holder.h"
#include "../support/paths.h"
#include "../support/process.h"
#include "app/options.h"
#include "app/score_place.h"
#include "platform/error.h"

namespace ending_test {
namespace {

namespace fs = std::filesystem;

TEST(ScorePlace, OptionsAndEnvironmentChooseTheTable) {
    struct Case {
        const char* label;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        std::string path;
        bool anyLetterCase;
        bool makeDirectory;
        std::string madeBelow;  // the directory that is not made
    };
    const Case cases[] = {
        {"from a terminal", {}, {{"HOME", "/home/p"}}, "scores.dat", true, false, ""},
        {"a file named", {"--scores", "t/high.dat"}, {}, "t/high.dat", false, false, ""},
        {"a file named, inline", {"--scores=/x/y"}, {}, "/x/y", false, false, ""},
        {"the data directory",
         {"--xdg-scores"},
         {{"XDG_DATA_HOME", "/d/share"}, {"HOME", "/home/p"}},
         "/d/share/marlovex/scores.dat",
         true,
         true,
         "/d"},
        {"the data directory with a slash at its end",
         {"--xdg-scores"},
         {{"XDG_DATA_HOME", "/d/share//"}, {"HOME", "/home/p"}},
         "/d/share/marlovex/scores.dat",
         true,
         true,
         "/d"},
        {"a data directory in the home",
         {"--xdg-scores"},
         {{"XDG_DATA_HOME", "/home/p/.data"}, {"HOME", "/home/p"}},
         "/home/p/.data/marlovex/scores.dat",
         true,
         true,
         "/home/p"},
        {"no data directory: under home",
         {"--xdg-scores"},
         {{"HOME", "/home/p"}},
         "/home/p/.local/share/marlovex/scores.dat",
         true,
         true,
         "/home/p"},
        {"an empty data directory: under home",
         {"--xdg-scores"},
         {{"XDG_DATA_HOME", ""}, {"HOME", "/home/p"}},
         "/home/p/.local/share/marlovex/scores.dat",
         true,
         true,
         "/home/p"},
        {"a relative data directory is not used",
         {"--xdg-scores"},
         {{"XDG_DATA_HOME", "share"}, {"HOME", "/home/p"}},
         "/home/p/.local/share/marlovex/scores.dat",
         true,
         true,
         "/home/p"},
        {"home is the root",
         {"--xdg-scores"},
         {{"HOME", "/"}},
         "/.local/share/marlovex/scores.dat",
         true,
         true,
         "/"},
        // Each PC keeps its own table; normal's is the game's scores.dat.
        {"normal by name", {"--difficulty", "normal"}, {}, "scores.dat", true, false, ""},
        {"easy", {"--difficulty=easy"}, {}, "scores-easy.dat", true, false, ""},
        {"hard", {"--difficulty", "hard"}, {}, "scores-hard.dat", true, false, ""},
        {"expert", {"--difficulty", "expert"}, {}, "scores-expert.dat", true, false, ""},
        {"a speed that is hard's", {"--speed", "150"}, {}, "scores-hard.dat", true, false, ""},
        {"a speed that is normal's", {"--speed", "125"}, {}, "scores.dat", true, false, ""},
        {"a speed no difficulty names",
         {"--speed", "100"},
         {},
         "scores-speed100.dat",
         true,
         false,
         ""},
        {"hard in the data directory",
         {"--xdg-scores", "--difficulty", "hard"},
         {{"XDG_DATA_HOME", "/d/share"}, {"HOME", "/home/p"}},
         "/d/share/marlovex/scores-hard.dat",
         true,
         true,
         "/d"},
        {"a speed in the data directory",
         {"--speed", "333", "--xdg-scores"},
         {{"HOME", "/home/p"}},
         "/home/p/.local/share/marlovex/scores-speed333.dat",
         true,
         true,
         "/home/p"},
        {"a file named is that file at any difficulty",
         {"--scores", "t/high.dat", "--difficulty", "hard"},
         {},
         "t/high.dat",
         false,
         false,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const pc::ScoreFilePlace place =
            scoreFilePlace(parseOptions(c.arguments), [&](const char* name) -> const char* {
                const auto it = c.environment.find(name);
                return it == c.environment.end() ? nullptr : it->second.c_str();
            });
        EXPECT_EQ(place.path, c.path);
        EXPECT_EQ(place.anyLetterCase, c.anyLetterCase);
        EXPECT_EQ(place.makeDirectory, c.makeDirectory);
        EXPECT_EQ(place.madeBelow, c.madeBelow);
    }
}

TEST(ScorePlace, TwoPlacesOrAnEmptyFileAreBadOptions) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--scores", "a.dat", "--xdg-scores"},
          std::vector<std::string>{"--xdg-scores", "--scores=a.dat"},
          std::vector<std::string>{"--scores="}, std::vector<std::string>{"--scores"},
          std::vector<std::string>{"--xdg-scores=yes"}})
        EXPECT_THROW(parseOptions(arguments), OptionError) << arguments[0];
}

// Without a home in the environment the user's home directory is asked of
// the system.
TEST(ScorePlace, WithoutHomeTheUsersHomeIsUsed) {
    Options options;
    options.xdgScores = true;
    const pc::ScoreFilePlace place =
        scoreFilePlace(options, [](const char*) -> const char* { return nullptr; });
    EXPECT_TRUE(place.path.starts_with("/")) << place.path;
    EXPECT_TRUE(place.path.ends_with("/.local/share/marlovex/scores.dat")) << place.path;
}

TEST(ScorePlace, TheDesktopEntryAsksForTheStandardPlace) {
    const std::string entry = readFile(testsupport::sourcePath("data/marlovex.desktop"));
    const std::size_t exec = entry.find("\nExec=");
    ASSERT_NE(exec, std::string::npos);
    const std::string line = entry.substr(exec + 1, entry.find('\n', exec + 1) - exec - 1);
    EXPECT_EQ(line, "Exec=marlovex --xdg-scores");
}

// Esc and "y" every second: through the opening, a quit within a second of
// the first level, Esc y Esc y ... as the name.
std::string quitScript() {
    std::string script;
    for (int s = 1; s <= 300; ++s)
        script += std::to_string(s) + "000 tap Esc\n" + std::to_string(s) + "500 type y\n";
    return script;
}

struct RunResult {
    int status = -1;
    std::string out, err;
};

// The real program, headless, in the scratch directory; the output files
// go to `name`.out and `name`.err there.
class ProgramRuns : public ::testing::Test {
  protected:
    void SetUp() override { writeFile("keys.txt", quitScript()); }

    std::unique_ptr<testsupport::Child> start(const std::vector<std::string>& arguments,
                                              const std::vector<std::string>& environment,
                                              const std::string& name) {
        std::vector<std::string> argv{testsupport::programPath(), "--headless", "--script",
                                      "keys.txt"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return std::make_unique<testsupport::Child>(argv, environment, directory.path(),
                                                    directory.path() / (name + ".out"),
                                                    directory.path() / (name + ".err"));
    }

    RunResult run(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment = {}) {
        RunResult r;
        r.status =
            start(arguments, environment, "run")->exitStatus(std::chrono::minutes(2)).value_or(-1);
        r.out = readFile("run.out");
        r.err = readFile("run.err");
        fs::remove("run.out");
        fs::remove("run.err");
        return r;
    }

    // The files under the scratch directory but the script, as relative
    // paths, sorted.
    std::vector<std::string> files() {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(directory.path())) {
            const std::string name = fs::relative(entry.path(), directory.path()).string();
            if (entry.is_regular_file() && name != "keys.txt") names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchDirectory directory;
};

const std::string kDefaultTable = [] {
    std::string record = "0,\"" + std::string(8, '\xB1') + "\"\r\n";
    return record + record + record + record + record;
}();
const std::string kQuitName = "\x1by\x1by\x1by\x1by";

// The table of a game that quit at once: the five default entries with the
// game's own (0, or the few points it made) among them.
bool quitGamesTable(const std::string& bytes) {
    const HighScoreTable slots = parseScoreRecords(bytes);
    const std::size_t entries = std::count_if(slots.begin(), slots.end(),
                                              [](const auto& s) { return s.name == kQuitName; });
    return entries == 1 && bytes != kDefaultTable;
}

TEST_F(ProgramRuns, KeepTheTableWhereTheOptionsSay) {
    const std::string data = (directory.path() / "data").string();
    const std::string home = (directory.path() / "home").string();
    fs::create_directories("sub");
    struct Case {
        const char* label;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        std::string table;
    };
    const Case cases[] = {
        {"the current directory", {}, {}, "scores.dat"},
        {"hard, beside it", {"--difficulty", "hard"}, {}, "scores-hard.dat"},
        {"a speed no difficulty names", {"--speed", "130"}, {}, "scores-speed130.dat"},
        {"expert in the data directory",
         {"--xdg-scores", "--difficulty", "expert"},
         {"XDG_DATA_HOME=" + data},
         "data/marlovex/scores-expert.dat"},
        {"a file named", {"--scores", "sub/high.dat"}, {}, "sub/high.dat"},
        {"a file named, at hard",
         {"--scores", "sub/high.dat", "--difficulty", "hard"},
         {},
         "sub/high.dat"},
        {"the data directory, made",
         {"--xdg-scores"},
         {"XDG_DATA_HOME=" + data},
         "data/marlovex/scores.dat"},
        {"under home, made",
         {"--xdg-scores"},
         {"XDG_DATA_HOME=", "HOME=" + home},
         "home/.local/share/marlovex/scores.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const std::string& name : files()) fs::remove(name);
        // The directories a case made go too: "made" means made by this run.
        fs::remove_all("data");
        fs::remove_all("home");
        // The player's home is there, as it is for every player.
        fs::create_directories("home");
        const RunResult r = run(c.arguments, c.environment);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(files(), std::vector<std::string>{c.table}) << "the table and nothing else";
        EXPECT_TRUE(quitGamesTable(readFile(c.table))) << readFile(c.table);
    }
}

// A home directory that is not there is not made for the table (a run with
// HOME pointing nowhere would leave one behind, as root anywhere): the
// error screen of a missing path, 76, and the terminal says which
// directory. Below a home that is there, the directories are made.
TEST_F(ProgramRuns, AHomeThatIsNotThereIsNotMade) {
    const std::string gone = (directory.path() / "gone").string();
    const std::string home = (directory.path() / "home").string();
    struct Case {
        const char* label;
        std::vector<std::string> environment;
        std::string table;  // none: the error screen
    };
    const Case cases[] = {
        {"a home that is not there", {"XDG_DATA_HOME=", "HOME=" + gone}, ""},
        {"a data directory in a directory that is not there",
         {"XDG_DATA_HOME=" + gone + "/share", "HOME=" + home},
         ""},
        {"a data directory in the home",
         {"XDG_DATA_HOME=" + home + "/data", "HOME=" + home},
         "home/data/marlovex/scores.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all("home");
        fs::create_directories("home");
        const RunResult r = run({"--xdg-scores"}, c.environment);
        if (!c.table.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(files(), std::vector<std::string>{c.table});
            continue;
        }
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.out.find("Please write the error number down for reference:  76\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.err, "marlovex: error 76 (Path not found): the directory " + gone +
                             " is not there, and is not made for the table\n");
        EXPECT_FALSE(fs::exists(gone));
        EXPECT_EQ(files(), std::vector<std::string>{});
    }
}

// A game's stderr read as it comes, through a pipe in the file system.
class LiveErrors {
  public:
    explicit LiveErrors(const fs::path& fifo) : fifo_(fifo) {
        EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    }
    ~LiveErrors() {
        if (fd_ >= 0) ::close(fd_);
    }
    LiveErrors(const LiveErrors&) = delete;
    LiveErrors& operator=(const LiveErrors&) = delete;

    // Once the game has opened its end (its Child is made).
    void open() { fd_ = ::open(fifo_.c_str(), O_RDONLY | O_CLOEXEC); }
    // Reads until `text` has come; false when the game closed its end
    // first, or nothing came for a minute.
    bool awaitText(const std::string& text) {
        while (said_.find(text) == std::string::npos)
            if (!readMore()) return false;
        return true;
    }
    // Everything it said, once it closed its end (or fell silent for a
    // minute).
    const std::string& all() {
        while (readMore()) {
        }
        return said_;
    }

  private:
    bool readMore() {
        if (fd_ < 0) return false;
        pollfd p{fd_, POLLIN, 0};
        char buffer[512];
        const ssize_t n = ::poll(&p, 1, 60'000) > 0 ? ::read(fd_, buffer, sizeof buffer) : 0;
        if (n <= 0) return false;
        said_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    fs::path fifo_;
    int fd_ = -1;
    std::string said_;
};

// A lock held on the table by another process (`flock scores.dat.lock
// sleep ...`) keeps the game waiting a few seconds at most, the terminal
// told why, then its error screen 24: the table as it was, and the
// terminal says that this game's entry is what was lost. Without a table
// the wait comes before the name entry, for the default table.
TEST_F(ProgramRuns, AHeldLockIsWaitedForABoundedTimeThenTheErrorScreen) {
    const std::string old = fixture("three_records.dat");
    for (bool table : {true, false}) {
        SCOPED_TRACE(table ? "a table" : "no table");
        for (const std::string& name : files()) fs::remove(name);
        if (table) writeFile("scores.dat", old);
        const testsupport::LockHolder holder("scores.dat.lock");
        ASSERT_TRUE(holder.held()) << "flock(1) did not take the lock";
        const RunResult r = run({"--dump-state", "d.json"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.out.find("Please write the error number down for reference:  24\n"),
                  std::string::npos)
            << r.out;
        const std::string waiting =
            "marlovex: scores.dat.lock is held by another process; waiting up to 5 s for it\n"
            "marlovex: error 24 (Device timeout): scores.dat.lock has been held by another "
            "process for 5 s; the table is as it was";
        ASSERT_EQ(r.err.substr(0, waiting.size()), waiting) << r.err;
        const std::string lost = r.err.substr(waiting.size());
        if (table) {
            const std::string state = readFile("d.json");
            const std::size_t at = state.find("\"score\": ");
            ASSERT_NE(at, std::string::npos) << state;
            EXPECT_EQ(lost, "; this game's entry, " +
                                std::to_string(std::atol(state.c_str() + at + 9)) +
                                " points for '\\x1By\\x1By\\x1By\\x1By', is not in the table\n");
            EXPECT_EQ(readFile("scores.dat"), old);
            EXPECT_EQ(files(),
                      (std::vector<std::string>{"d.json", "scores.dat", "scores.dat.lock"}));
        } else {
            EXPECT_EQ(lost, "\n");
            EXPECT_EQ(files(), (std::vector<std::string>{"d.json", "scores.dat.lock"}));
        }
    }
}

// A game on another PC leaves the table of the usual one as it was, to the
// byte, and keeps its own beside it; one brought in another letter case is
// found as scores.dat is.
TEST_F(ProgramRuns, AGameAtAnotherDifficultyKeepsItsOwnTable) {
    struct Case {
        const char* label;
        std::vector<std::string> arguments;
        const char* existing;  // a table there before, its bytes kept aside
        const char* written;   // the table the game writes
    };
    const Case cases[] = {
        {"hard", {"--difficulty", "hard"}, "scores.dat", "scores-hard.dat"},
        {"hard, from the old PC's letters",
         {"--difficulty", "hard"},
         "SCORES-HARD.DAT",
         "SCORES-HARD.DAT"},
        {"normal", {}, "scores-hard.dat", "scores.dat"},
        {"a speed", {"--speed", "90"}, "scores.dat", "scores-speed90.dat"},
    };
    const std::string kept = "123,\"KEEPME  \"\r\n" + kDefaultTable.substr(0, 56);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const std::string& name : files()) fs::remove(name);
        writeFile(c.existing, std::string(c.existing) == c.written ? kDefaultTable : kept);
        const RunResult r = run(c.arguments);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(quitGamesTable(readFile(c.written))) << readFile(c.written);
        if (std::string(c.existing) != c.written) {
            EXPECT_EQ(readFile(c.existing), kept) << "another difficulty's table was touched";
            EXPECT_EQ(files().size(), 2u);
        } else {
            EXPECT_EQ(files(), std::vector<std::string>{c.written});
        }
    }
}

// SIGTERM, SIGINT and SIGHUP while the game waits for a held lock end it as
// at any other time: 128 + the signal, the table as it was, nothing left.
TEST_F(ProgramRuns, AStopSignalEndsTheWaitForALock) {
    const std::string old = fixture("three_records.dat");
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        for (const std::string& name : files()) fs::remove(name);
        fs::remove("wait.err");
        writeFile("scores.dat", old);
        const testsupport::LockHolder holder("scores.dat.lock");
        ASSERT_TRUE(holder.held()) << "flock(1) did not take the lock";
        LiveErrors errors(directory.path() / "wait.err");
        const std::unique_ptr<testsupport::Child> game =
            start({"--dump-state", "d.json"}, {}, "wait");
        errors.open();
        ASSERT_TRUE(errors.awaitText("waiting up to 5 s for it\n")) << errors.all();
        ::kill(game->pid(), signal);
        EXPECT_EQ(game->exitStatus(std::chrono::minutes(1)), 128 + signal) << errors.all();
        EXPECT_EQ(errors.all().find("error 24"), std::string::npos) << errors.all();
        EXPECT_NE(readFile("d.json").find("\"exitReason\": \"signal\""), std::string::npos);
        EXPECT_EQ(readFile("scores.dat"), old);
        EXPECT_EQ(files(), (std::vector<std::string>{"d.json", "scores.dat", "scores.dat.lock",
                                                     "wait.out"}));
    }
}

// In a directory everyone may write, without the sticky bit, user nobody
// plants scores.dat as a link to root's file in root's private directory:
// root's game does not write its table into that file (error screen 70, the
// terminal says why), and the file is as it was.
TEST_F(ProgramRuns, ALinkPlantedInADirectoryOthersWriteIsNotFollowed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to plant the link as another user (nobody) with setpriv";
    if (!testsupport::onPath("setpriv")) GTEST_SKIP() << "setpriv (util-linux) is not installed";
    fs::permissions(directory.path(), fs::perms(0755));
    fs::create_directories("shared");
    fs::create_directories("private");
    fs::permissions("shared", fs::perms(0777));
    fs::permissions("private", fs::perms(0700));
    const std::string mine = "root's own\n";
    writeFile("private/mine", mine);
    const std::string plant = "setpriv --reuid=65534 --regid=65534 --clear-groups ln -s '" +
                              (directory.path() / "private/mine").string() + "' '" +
                              (directory.path() / "shared/scores.dat").string() + "'";
    ASSERT_EQ(std::system(plant.c_str()), 0) << plant;
    struct stat link {};
    ASSERT_EQ(::lstat("shared/scores.dat", &link), 0);
    ASSERT_EQ(link.st_uid, 65534u) << "the link is not nobody's";

    const RunResult r = run({"--scores", "shared/scores.dat"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("Please write the error number down for reference:  70\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("marlovex: error 70 (Permission denied): will not follow "
                         "shared/scores.dat: a link of another user"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(readFile("private/mine"), mine);
    ASSERT_EQ(::lstat("shared/scores.dat", &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
}

TEST_F(ProgramRuns, HelpAndManualPageNameThePlaces) {
    const RunResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    const std::string manual = readFile(testsupport::buildPath("marlovex.6"));
    for (const char* option : {"--scores FILE", "--xdg-scores"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    for (const char* option :
         {"\\-\\-scores", "\\-\\-xdg\\-scores", "$XDG_DATA_HOME/marlovex/scores.dat", "SCORES.DAT"})
        EXPECT_NE(manual.find(option), std::string::npos) << option;
}

// A table the game cannot keep where it was asked is the game's own error
// screen at the end, with the number of the failure.
TEST_F(ProgramRuns, ABadPlaceIsTheErrorScreen) {
    fs::create_directories("a directory");
    writeFile("plain", "x");
    struct Case {
        const char* label;
        std::string path;
        int number;
    };
    const Case cases[] = {
        {"a missing directory", "/nonexistent/dir/scores.dat", 76},
        {"a directory", "a directory", 75},
        {"below a plain file", "plain/scores.dat", 76},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const RunResult r = run({"--scores", c.path});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.out.find("Please write the error number down for reference:  " +
                             std::to_string(c.number) + "\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(files(), std::vector<std::string>{"plain"});
    }
}

// A damaged table, or an old table in upper case, as the player meets them.
TEST_F(ProgramRuns, ADamagedTableIsSaidAtStartAndShownAtTheEnd) {
    struct Case {
        const char* fixture;
        const char* name;
        int number;
    };
    const Case cases[] = {
        {"damaged_number.dat", "scores.dat", 75},
        {"open_quote.dat", "SCORES.DAT", 62},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        for (const std::string& name : files()) fs::remove(name);
        const std::string old = fixture(c.fixture);
        writeFile(c.name, old);
        const RunResult r = run({});
        EXPECT_EQ(r.status, 1);
        // Said at the start, and again with the error screen at the end.
        const std::string notice = std::string(c.name) + " is damaged (error " +
                                   std::to_string(c.number) +
                                   "): the game will show its error screen at the end; delete "
                                   "it to start a new table\n";
        EXPECT_EQ(r.err.substr(0, notice.size()), notice);
        EXPECT_EQ(r.err.substr(notice.size())
                      .rfind("marlovex: error " + std::to_string(c.number) + " (" +
                                 pc::errorMessage(c.number) + "): ",
                             0),
                  0u)
            << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
        EXPECT_NE(r.out.find("Please write the error number down for reference:  " +
                             std::to_string(c.number) + "\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(readFile(c.name), old);
        EXPECT_EQ(files(), std::vector<std::string>{c.name});
    }
    // An old table that reads well is the table, under its old name.
    for (const std::string& name : files()) fs::remove(name);
    writeFile("SCORES.DAT", fixture("three_records.dat"));
    const RunResult r = run({});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(files(), std::vector<std::string>{"SCORES.DAT"});
    const HighScoreTable kept = parseScoreRecords(readFile("SCORES.DAT"));
    EXPECT_EQ(kept[0].name, "ALPHA");
    EXPECT_TRUE(
        std::any_of(kept.begin(), kept.end(), [](const auto& s) { return s.name == kQuitName; }));
}

// Many games in one directory, started together with the same keys and
// different seeds, so that they finish within moments of each other: the
// table keeps every entry good enough for its top four. The script fires
// the phasers all through a long first level (so the games score
// differently), then quits; what each scored comes from its state dump.
TEST_F(ProgramRuns, ManyGamesFinishingTogetherKeepTheirEntries) {
    constexpr int kGames = 24;
    std::string script;
    std::vector<std::pair<int, std::string>> keys;
    for (int t = 0; t < 100000; t += 5000) keys.push_back({t, "tap Space"});
    for (int t = 100; t < 150000; t += 150) keys.push_back({t, "tap LCtrl"});
    for (int s = 150; s < 400; ++s) {
        keys.push_back({s * 1000, "tap Esc"});
        keys.push_back({s * 1000 + 500, "type y"});
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [t, action] : keys) script += std::to_string(t) + " " + action + "\n";
    writeFile("keys.txt", script);

    std::vector<std::unique_ptr<testsupport::Child>> games;
    for (int k = 1; k <= kGames; ++k)
        games.push_back(start(
            {"--seed", std::to_string(k), "--dump-state", "state" + std::to_string(k) + ".json"},
            {}, "game" + std::to_string(k)));
    std::vector<std::int32_t> scores;
    int ran = 0;
    for (int k = 1; k <= kGames; ++k) {
        const std::optional<int> status =
            games[static_cast<std::size_t>(k - 1)]->exitStatus(std::chrono::minutes(3));
        EXPECT_EQ(status, 0) << "game " << k << ": "
                             << readFile("game" + std::to_string(k) + ".err");
        ran += status == 0;
        const std::string state = readFile("state" + std::to_string(k) + ".json");
        const std::size_t at = state.find("\"score\": ");
        ASSERT_NE(at, std::string::npos) << "game " << k;
        scores.push_back(static_cast<std::int32_t>(std::atol(state.c_str() + at + 9)));
    }
    // Five defaults of 0 and every game's entry; the best four of them.
    std::vector<std::int32_t> all = scores;
    all.insert(all.end(), 5, 0);
    std::sort(all.rbegin(), all.rend());
    ASSERT_GT(all[3], 0) << "the script no longer scores: the test shows nothing";
    EXPECT_NE(all[0], all[3]) << "the games all scored alike";

    const HighScoreTable kept = parseScoreRecords(readFile("scores.dat"));
    std::size_t entries = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i < 4) {
            EXPECT_EQ(kept[i].points, all[i]) << "slot " << i + 1;
        }
        entries += kept[i].name == kQuitName;
        EXPECT_TRUE(kept[i].name == kQuitName || kept[i].points == 0) << kept[i].name;
    }
    // Every game whose score is above the fourth best is in the table.
    for (std::int32_t score : scores) {
        if (score > all[3]) {
            EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const auto& s) {
                return s.points == score;
            })) << score;
        }
    }
    std::printf(
        "%d games ran in one directory; the table kept %zu of their entries, its best "
        "four %d %d %d %d\n",
        ran, entries, kept[0].points, kept[1].points, kept[2].points, kept[3].points);
    const std::vector<std::string> left = files();
    EXPECT_EQ(std::count_if(left.begin(), left.end(),
                            [](const std::string& n) { return n.starts_with("scores.dat"); }),
              1)
        << "no lock or temporary file is left";
}

}  // namespace
}  // namespace ending_test
