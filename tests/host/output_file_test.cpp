// Every output of a run goes through one writer: a new file beside the
// target, renamed over it when complete.
#include "host/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/files.h"
#include "host/headless/wav.h"
#include "host/png.h"
#include "host/script.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;

class OutputFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char base[] = "/tmp/marlovex-output-test-XXXXXX";
        dir = mkdtemp(base);
    }
    void TearDown() override {
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (!entry.is_symlink())  // a link's target is not the test's to change
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    std::string at(const std::string& name) const { return dir + "/" + name; }
    void write(const std::string& name, const std::string& text, mode_t mode = 0644) {
        std::ofstream(at(name), std::ios::binary) << text;
        chmod(at(name).c_str(), mode);
    }
    // The names in the directory, but for the ones given.
    std::vector<std::string> others(std::initializer_list<std::string> known) const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (std::find(known.begin(), known.end(), name) == known.end()) out.push_back(name);
        }
        return out;
    }

    std::string dir;
};

// The ways the output would go: each of the run's writers, through the one
// helper.
struct Writer {
    const char* label;
    void (*write)(const std::string& path);
};
const Writer kWriters[] = {
    {"OutputFile",
     [](const std::string& path) {
         host::OutputFile out(path);
         out.write("new\n");
         out.commit();
     }},
    {"WAV",
     [](const std::string& path) {
         host::writeWav(path, {{0, 1'000'000, 440}}, 2'000'000);
     }},
    {"PNG",
     [](const std::string& path) {
         host::Image image;
         image.width = 2;
         image.height = 2;
         image.rgb = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
         host::writePng(path, image);
     }},
    {"record",
     [](const std::string& path) {
         host::ScriptWriter record(path);
         record.write({.time = 1'000'000, .scan = 0x1E});
         record.commit();
     }},
};

TEST_F(OutputFileTest, EachWriterRefusesWhatCannotBeAnOutputAndTouchesNothing) {
    write("readonly.out", "keep me", 0444);
    fs::create_directory(at("subdir"));
    write("plain", "a file");
    // Things that are not regular files, in a directory this user may write
    // (in /dev, only root would get as far as looking at the file).
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0644), 0);
    fs::create_symlink("/dev/full", at("device"));
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {at("missing/x.out"), "there is no directory"},
        {at("plain/x.out"), "is not a directory"},
        {at("subdir"), "that is a directory"},
        {at("subdir/"), "that is a directory"},
        {at("fifo"), "that is not a regular file"},
        {at("device"), "that is not a regular file"},
        {at("readonly.out"), "the file is read-only"},
    };
    for (const Writer& w : kWriters) {
        for (const Case& c : cases) {
            try {
                w.write(c.path);
                ADD_FAILURE() << w.label << " wrote " << c.path;
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
                    << w.label << ": " << e.what();
                EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
            }
        }
        EXPECT_EQ(readFile(at("readonly.out")), "keep me");
        EXPECT_EQ(others({"readonly.out", "subdir", "plain", "fifo", "device"}),
                  std::vector<std::string>{})
            << w.label;
    }
}

TEST_F(OutputFileTest, ADirectoryThatCannotBeWrittenIsRefusedBeforehand) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes any directory";
    fs::create_directory(at("locked"));
    chmod(at("locked").c_str(), 0555);
    try {
        host::checkOutputPath(at("locked/x.png"));
        ADD_FAILURE() << "accepted";
    } catch (const host::OutputError& e) {
        EXPECT_NE(std::string(e.what()).find("is not writable"), std::string::npos) << e.what();
    }
}

// A link planted where a temporary file would go (the old writers used
// FILE.tmp<pid>), or at the target itself, redirects nothing: the file it
// points to keeps its bytes.
TEST_F(OutputFileTest, PlantedLinksRedirectNoWrite) {
    write("victim", "precious");
    for (const Writer& w : kWriters) {
        const std::string target = at(std::string("out-") + w.label);
        fs::create_symlink(at("victim"), target + ".tmp" + std::to_string(getpid()));
        w.write(target);
        EXPECT_EQ(readFile(at("victim")), "precious") << w.label;
        EXPECT_FALSE(fs::is_symlink(target)) << w.label;
        EXPECT_GT(fs::file_size(target), 0u) << w.label;

        fs::remove(target);
        fs::create_symlink(at("victim"), target);
        w.write(target);
        EXPECT_EQ(readFile(at("victim")), "precious") << w.label;
        EXPECT_FALSE(fs::is_symlink(target)) << w.label << ": the link is replaced by the file";
    }
}

TEST_F(OutputFileTest, NothingIsWrittenInPlace) {
    write("out", "old");
    {
        host::OutputFile out(at("out"));
        out.write("new");
        EXPECT_EQ(readFile(at("out")), "old") << "the target is untouched until the commit";
        const std::string temp = out.temporaryPath();
        EXPECT_EQ(fs::path(temp).parent_path(), fs::path(dir));
        struct stat st;
        ASSERT_EQ(lstat(temp.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_nlink, 1u);
        // Not committed: the temporary file goes, the old file stays.
    }
    EXPECT_EQ(readFile(at("out")), "old");
    EXPECT_EQ(others({"out"}), std::vector<std::string>{});

    host::OutputFile out(at("out"));
    out.write("new");
    out.commit();
    EXPECT_EQ(readFile(at("out")), "new");
    EXPECT_EQ(others({"out"}), std::vector<std::string>{});
}

TEST_F(OutputFileTest, AReplacedFileKeepsOnlyItsPermissionBits) {
    write("shared", "old", 04750);  // set-user-ID: not to be copied
    host::OutputFile out(at("shared"));
    out.write("new");
    out.commit();
    struct stat st;
    ASSERT_EQ(stat(at("shared").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
}

// The file size limit stands in for a full disk: each write past it fails
// (SIGXFSZ is ignored, so it fails with EFBIG).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        old_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit tight = saved_;
        tight.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &tight);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, old_);
    }

  private:
    rlimit saved_{};
    sighandler_t old_;
};

TEST_F(OutputFileTest, AFailedWriteIsAnErrorAndTheOldFileStays) {
    for (const Writer& w : {kWriters[1], kWriters[3]}) {
        const std::string target = at(std::string("full-") + w.label);
        write(fs::path(target).filename(), "old");
        try {
            FileSizeLimit limit(16);
            if (std::string(w.label) == "record") {
                // The record stops at the failure; the game goes on, and the
                // run's end reports it.
                host::ScriptWriter record(target);
                for (int i = 0; i < 10; ++i)
                    record.write({.time = i * 1'000'000'000LL, .scan = 0x1E});
                record.commit();
            } else {
                w.write(target);
            }
            ADD_FAILURE() << w.label << " wrote past the limit";
        } catch (const host::OutputError& e) {
            EXPECT_NE(std::string(e.what()).find("File too large"), std::string::npos) << e.what();
        }
        EXPECT_EQ(readFile(target), "old") << w.label;
    }
    EXPECT_EQ(others({"full-WAV", "full-record"}), std::vector<std::string>{});
}

}  // namespace
