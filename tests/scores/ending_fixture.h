#pragma once
// The end of a game on a headless machine: a scratch directory that is the
// current one for the length of a test, key scripts for the name entry and
// the screen read back as text. (Runs in a child process, for the cases that
// need another user or a small disk, are child_process.h.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "../support/files.h"
#include "../support/paths.h"
#include "flow/game_state.h"
#include "host/file_path.h"
#include "host/font.h"
#include "host/frame.h"
#include "host/headless/headless_host.h"
#include "host/script.h"
#include "platform/error.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "scores/score_file.h"

namespace ending_test {

constexpr pc::Nanos kMs = 1'000'000;

using testsupport::readFile;

inline void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string fixture(const std::string& name) {
    const std::string path = testsupport::sourcePath("tests/scores/fixtures/" + name);
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    return readFile(path);
}

// The names in the current directory, sorted.
inline std::vector<std::string> directoryEntries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.push_back(host::utf8Path(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh directory of the user's alone in the temporary directory, the
// current directory until destroyed.
class ScratchDirectory {
  public:
    ScratchDirectory() {
        std::random_device random;
        const std::filesystem::path temporary = std::filesystem::temp_directory_path();
        do {
            path_ = temporary / ("marlovex-scores-" + std::to_string(random()));
        } while (!std::filesystem::create_directory(path_));
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~ScratchDirectory() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// The code page 437 byte a cell of the screen shows, and its colour: the
// text cells in mode 0; in the graphics modes the glyph read back from the
// pixels (printable characters first, so a blank cell reads as a blank), or
// '?' when the cell holds no glyph in one colour on black.
struct ShownCell {
    char ch = '?';
    int colour = -1;
};

inline ShownCell cellAt(int row, int column, const host::Frame& f = pc::frame()) {
    if (f.mode == 0) {
        const host::Cell& c =
            f.cells[static_cast<std::size_t>((row - 1) * host::Frame::kTextColumns + column - 1)];
        return {static_cast<char>(c.ch), c.attribute & 0x0F};
    }
    const host::Font& font = f.mode == 12 ? host::font8x16() : host::font8x8();
    const int h = font.height;
    int colour = -1;
    std::uint8_t lit[16]{};
    for (int r = 0; r < h; ++r) {
        for (int b = 0; b < 8; ++b) {
            const int x = (column - 1) * 8 + b, y = (row - 1) * h + r;
            const int p = f.pixels[static_cast<std::size_t>(y * f.width + x)];
            if (p == 0) continue;
            if (colour >= 0 && p != colour) return {};
            colour = p;
            lit[r] = static_cast<std::uint8_t>(lit[r] | (0x80 >> b));
        }
    }
    auto matches = [&](int ch) {
        return std::equal(lit, lit + h, font.glyph(static_cast<std::uint8_t>(ch)));
    };
    for (int ch = 32; ch < 127; ++ch)
        if (matches(ch)) return {static_cast<char>(ch), colour};
    for (int ch = 0; ch < 256; ++ch)
        if (matches(ch)) return {static_cast<char>(ch), colour};
    return {};
}

// `length` cells from (row, column), as code page 437 bytes.
inline std::string screenText(int row, int column, int length, const host::Frame& f = pc::frame()) {
    std::string text;
    for (int i = 0; i < length; ++i) text += cellAt(row, column + i, f).ch;
    return text;
}

// Key presses half a second apart from `startMs`: a single character is
// typed, anything longer is a key name (Backspace, Enter, Esc, ...).
inline std::string keyScript(const std::vector<std::string>& keys, double startMs = 1000,
                             double spacingMs = 500) {
    std::string script;
    double t = startMs;
    for (const std::string& key : keys) {
        script += std::to_string(static_cast<long long>(t)) +
                  (key.size() == 1 ? " type " : " tap ") + key + "\n";
        t += spacingMs;
    }
    return script;
}

// How a run of a game procedure ended.
struct Outcome {
    bool returned = false;
    bool programEnded = false;
    int status = -1;
    std::string runEnd;  // why the host stopped it
};

inline Outcome runProcedure(void (*procedure)()) {
    Outcome outcome;
    try {
        procedure();
        outcome.returned = true;
    } catch (const pc::ProgramEnd& end) {
        outcome.programEnded = true;
        outcome.status = end.status;
    } catch (const host::RunEnd& end) {
        outcome.status = end.status;
        outcome.runEnd = end.reason;
    }
    return outcome;
}

// The error number on the error screen, or -1 when it is not showing.
inline int errorScreenNumber() {
    const std::string prefix = "Please write the error number down for reference: ";
    if (pc::frame().mode != 0 || screenText(2, 1, static_cast<int>(prefix.size())) != prefix)
        return -1;
    const std::string rest = screenText(2, static_cast<int>(prefix.size()) + 1, 8);
    return std::atoi(rest.c_str());
}

class EndingTest : public ::testing::Test {
  protected:
    // A fresh machine that stops at `untilMs`, a zeroed game and the keys.
    void start(const std::string& script, double untilMs = -1) {
        pc::MachineConfig config;
        if (untilMs >= 0) config.until = static_cast<pc::Nanos>(untilMs * kMs);
        pc::resetMachine(host, config);
        game = GameState{};
        host.setScript(host::parseScript(script));
    }

    ScratchDirectory directory;
    host::HeadlessHost host;
};

}  // namespace ending_test
