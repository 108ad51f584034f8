#include "app/run_game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "flow/flow.h"
#include "flow/game_state.h"
#include "host/frame.h"
#include "host/headless/wav.h"
#include "host/output_file.h"
#include "host/run_host.h"
#include "host/script.h"
#include "host/stop_signal.h"
#include "platform/costs.h"
#include "platform/error.h"
#include "platform/screen.h"
#include "platform/test_card.h"
#include "scores/score_file.h"

namespace {

// A text of the game's code page 437 bytes as a JSON string: control bytes,
// the quote, the backslash and every byte above 127 as \u escapes (so the
// byte is its code point).
std::string jsonText(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string jsonValue(std::int16_t v) {
    return std::to_string(v);
}
std::string jsonValue(std::int32_t v) {
    return std::to_string(v);
}
std::string jsonValue(float v) {
    if (!std::isfinite(v)) return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}
std::string jsonValue(const std::string& v) {
    return jsonText(v);
}

void dumpState(const std::string& path, const std::string& exitReason) {
    std::string json = "{\n";
    forEachGameField(game, [&](const char* name, const auto& value) {
        json += "  \"" + std::string(name) + "\": " + jsonValue(value) + ",\n";
    });
    json += "  \"machineTimeMs\": " + host::formatMilliseconds(pc::machineTime()) + ",\n";
    json += "  \"screenMode\": " + std::to_string(pc::frame().mode) + ",\n";
    json += "  \"exitReason\": " + jsonText(exitReason) + "\n}\n";
    host::OutputFile out(path);
    out.write(json);
    out.commit();
}

// A program that ends on a text screen leaves it on the console, with the
// prompt below it: the rows down to the cursor's as UTF-8, without their
// trailing blanks.
void printTextScreen(const host::Frame& frame) {
    if (frame.mode != 0) return;
    std::vector<std::string> rows;
    for (int r = 0; r < host::Frame::kTextRows; ++r) {
        std::string bytes;
        for (int c = 0; c < host::Frame::kTextColumns; ++c)
            bytes += static_cast<char>(
                frame.cells[static_cast<std::size_t>(r * host::Frame::kTextColumns + c)].ch);
        std::string line = pc::utf8FromCp437(bytes);
        line.erase(line.find_last_not_of(' ') + 1);
        rows.push_back(line);
    }
    std::size_t last = static_cast<std::size_t>(std::max(frame.cursorRow - 1, 0));
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (!rows[r].empty()) last = std::max(last, r + 1);
    for (std::size_t r = 0; r < last && r < rows.size(); ++r) std::printf("%s\n", rows[r].c_str());
    std::fflush(stdout);
}

struct Outcome {
    int status = 0;
    std::string reason;
};

Outcome play(host::RunHost& host, bool testCard, bool skipOpening) {
    try {
        if (testCard) {
            pc::drawTestCard();
            host.finalFrame(pc::frame());
        } else {
            gameStartUp(skipOpening ? 1 : 0);
        }
        return {0, "program-end"};
    } catch (const host::RunEnd& end) {
        return {end.status, end.reason};
    } catch (const pc::ProgramEnd& end) {
        try {
            host.finalFrame(pc::frame());
        } catch (const host::RunEnd&) {
        }
        printTextScreen(pc::frame());
        return {end.status, "program-end"};
    } catch (const pc::Error& e) {
        std::fprintf(stderr, "marlovex: %s%s%s\n", e.what(), e.detail.empty() ? "" : ": ",
                     e.detail.c_str());
        return {1, "error"};
    } catch (const std::exception& e) {
        std::fprintf(stderr, "marlovex: %s\n", e.what());
        return {1, "error"};
    }
}

// A key record replays on the cost model it was made on (an older model is
// kept for its records); a record of a model this program does not know is
// refused rather than replayed into a different game. A script written by
// hand runs on the current model.
const pc::cost::Model& scriptCostModel(const std::string& path, std::string_view text) {
    const std::optional<int> model =
        host::recordedCostModel(text, pc::cost::kUnnumberedRecordVersion);
    if (!model) return pc::cost::kCurrent;
    if (const pc::cost::Model* m = pc::cost::modelByVersion(*model)) return *m;
    throw std::runtime_error(
        path + " is a key record of a cost model this marlovex does not know (" +
        (*model < 0 ? std::string("unreadable") : std::to_string(*model)) + "; it knows 1 to " +
        std::to_string(pc::cost::kCurrent.version) + "): it cannot be replayed");
}

}  // namespace

pc::MachineConfig machineConfigFor(const Options& options, double defaultClock,
                                   std::string_view scriptText) {
    pc::MachineConfig config;
    config.speedPercent = options.speedPercent;
    config.costs = scriptCostModel(options.script, scriptText);
    config.startSecondsOfDay = options.clock.value_or(defaultClock);
    config.seedFixed = options.seed.has_value();
    config.seed = options.seed.value_or(0);
    config.until = options.until.value_or(host::kNever);
    config.shellOff = options.noShell;
    return config;
}

int runGame(host::Host& inner, const Options& options, std::vector<host::KeyEvent> script,
            const pc::MachineConfig& config) {
    host::RunHost host(inner, std::move(script), options.snapshots, !options.audioOut.empty());
    pc::resetMachine(host, config);
    // The game finds a damaged table only at its end; the player hears of it
    // before playing, when it can still be mended.
    if (!options.testCard) {
        if (const std::optional<std::string> notice = damagedScoreFileNotice())
            std::fprintf(stderr, "%s\n", notice->c_str());
    }
    Outcome outcome = play(host, options.testCard, options.skipOpening);
    // A stop signal that came while the last screen was on display ends the
    // program as one that came during play.
    if (const int signal = host::stopSignal(); signal != 0) outcome.status = 128 + signal;

    try {
        if (outcome.reason == "program-end") {
            host.takeRemainingSnapshots(pc::frame());
        } else {
            host.takeSnapshotsAtEnd(pc::machineTime(), pc::frame());
        }
        if (host.reportMissedSnapshots(pc::machineTime()) && outcome.status == 0)
            outcome.status = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "marlovex: %s\n", e.what());
        if (outcome.status == 0) outcome.status = 1;
    }
    // Each output on its own: one that fails costs the others nothing.
    auto keep = [&](const char* option, auto write) {
        try {
            write();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "marlovex: %s: %s\n", option, e.what());
            if (outcome.status == 0) outcome.status = 1;
        }
    };
    if (!options.audioOut.empty())
        keep("--audio-out",
             [&] { host::writeWav(options.audioOut, host.tones(), pc::machineTime()); });
    if (!options.dumpState.empty())
        keep("--dump-state", [&] { dumpState(options.dumpState, outcome.reason); });
    return outcome.status;
}
