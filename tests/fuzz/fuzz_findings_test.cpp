// Inputs that once broke a reader of outside text, kept as fixtures: each one
// must now be handled soundly by the same checks the fuzz targets make.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/files.h"
#include "../support/paths.h"
#include "host/script.h"
#include "properties.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;

struct Reader {
    const char* folder;
    std::string (*check)(std::string_view);
};

TEST(FuzzFindings, EveryFixtureIsHandledSoundly) {
    const Reader readers[] = {{"script", fuzz::checkScript},
                              {"music", fuzz::checkMusic},
                              {"score_file", fuzz::checkScoreFile}};
    const fs::path root = fs::path(testsupport::sourcePath("tests/fuzz/fixtures"));
    int fixtures = 0;
    for (const Reader& r : readers) {
        if (!fs::exists(root / r.folder)) continue;
        for (const fs::directory_entry& f : fs::directory_iterator(root / r.folder)) {
            EXPECT_EQ(r.check(readFile(f.path())), "") << f.path();
            ++fixtures;
        }
    }
    EXPECT_GT(fixtures, 0) << "no fixtures under " << root;
}

// A time of more milliseconds than 64-bit nanoseconds can hold overflowed
// into some other time (18446744073710 ms wrapped to 0.448384 ms); now it is
// refused like any other bad time.
TEST(FuzzFindings, ScriptTimesBeyondTheMachineClockAreRefused) {
    EXPECT_THROW(host::parseScript("18446744073710 down a"), host::ScriptError);
    EXPECT_THROW(host::parseScript("9999999999990 tap Esc"), host::ScriptError);
    const auto events = host::parseScript("9000000000009.999999 down a");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].time, 9'000'000'000'009'999'999);
}

}  // namespace
