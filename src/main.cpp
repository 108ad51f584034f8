// The program: reads the command line, picks the host, runs the game on the
// period PC, and captures what the run did.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "flow/flow.h"
#include "flow/game_state.h"
#include "host/headless/headless_host.h"
#include "host/headless/png.h"
#include "host/headless/wav.h"
#include "host/render.h"
#include "host/script.h"
#include "host/sdl/sdl_host.h"
#include "options.h"
#include "platform/error.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "platform/test_card.h"

namespace {

// A headless run starts at noon. The game seeds its random generator from
// the clock, so that also fixes the seed; --seed overrides the game's own
// seeding (clock.cpp). A windowed run is seeded from the real time of day,
// taken in whole seconds so that its record names it exactly.
constexpr double kHeadlessClock = 12 * 3600.0;

// Between the machine and the real host: adds the script's key events (so a
// script works in a window too), saves the snapshots when machine time gets
// to them, and keeps the speaker's output for --audio-out.
class RunHost : public host::Host {
  public:
    RunHost(host::Host& inner, std::vector<host::KeyEvent> script, std::vector<Snapshot> snapshots,
            bool keepTones)
        : inner_(inner), snapshots_(std::move(snapshots)), keepTones_(keepTones) {
        script_.set(std::move(script));
        std::stable_sort(snapshots_.begin(), snapshots_.end(),
                         [](const Snapshot& a, const Snapshot& b) { return a.at < b.at; });
    }

    host::Nanos sync(host::Nanos now, const host::Frame& frame,
                     std::vector<host::KeyEvent>& events) override {
        host::Nanos next = inner_.sync(now, frame, events);
        script_.take(now, events);
        takeSnapshots(now, frame);
        return std::min({next, script_.next(), nextSnapshot()});
    }

    host::Nanos wait(host::Nanos now, host::Nanos deadline, const host::Frame& frame,
                     std::vector<host::KeyEvent>& events) override {
        for (;;) {
            takeSnapshots(now, frame);
            const host::Nanos limit = std::min({deadline, script_.next(), nextSnapshot()});
            const std::size_t before = events.size();
            now = std::max(now, inner_.wait(now, limit, frame, events));
            if (events.size() > before) return now;
            script_.take(now, events);
            if (events.size() > before || now >= deadline) return now;
        }
    }

    void tone(const host::ToneSpan& span) override {
        if (keepTones_) tape_.tone(span);
        inner_.tone(span);
    }
    void cut(host::Nanos at) override {
        if (keepTones_) tape_.cut(at);
        inner_.cut(at);
    }
    host::Nanos realTimeNow(host::Nanos now) override { return inner_.realTimeNow(now); }
    void finalFrame(const host::Frame& frame) override { inner_.finalFrame(frame); }
    bool keysExhausted() const override {
        return script_.next() == host::kNever && inner_.keysExhausted();
    }

    const std::vector<host::ToneSpan>& tones() const { return tape_.spans(); }

    // The program ended with its last screen on display, where it stays: the
    // snapshots still to come show that screen.
    void takeRemainingSnapshots(const host::Frame& frame) { takeSnapshots(host::kNever, frame); }

    // Snapshots that the run did not live to see.
    void reportMissedSnapshots(host::Nanos end) const {
        for (std::size_t i = taken_; i < snapshots_.size(); ++i)
            std::fprintf(stderr, "marlovex: no snapshot %s: the run ended at %s ms, before %s ms\n",
                         snapshots_[i].path.c_str(), host::formatMilliseconds(end).c_str(),
                         host::formatMilliseconds(snapshots_[i].at).c_str());
    }

  private:
    host::Nanos nextSnapshot() const {
        return taken_ < snapshots_.size() ? snapshots_[taken_].at : host::kNever;
    }
    void takeSnapshots(host::Nanos now, const host::Frame& frame) {
        for (; taken_ < snapshots_.size() && snapshots_[taken_].at <= now; ++taken_) {
            host::Image image;
            host::renderFrame(frame, image);
            host::writePng(snapshots_[taken_].path, image);
        }
    }

    host::Host& inner_;
    host::ScriptFeed script_;
    std::vector<Snapshot> snapshots_;
    std::size_t taken_ = 0;
    bool keepTones_;
    host::ToneTape tape_;
};

double localSecondsOfDay() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
}

std::string clockText(double seconds) {
    const int s = static_cast<int>(seconds);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600 % 24, s / 60 % 60, s % 60);
    return text;
}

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
    std::ofstream out(path, std::ios::binary);
    out << json;
    if (!out.flush()) throw std::runtime_error("--dump-state: cannot write " + path);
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

Outcome play(RunHost& host, bool testCard) {
    try {
        if (testCard) {
            pc::drawTestCard();
            host.finalFrame(pc::frame());
        } else {
            gameStartUp();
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

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::vector<host::KeyEvent> script;
    std::unique_ptr<host::ScriptWriter> record;
    try {
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (options.help) {
            std::fputs(usage(), stdout);
            return 0;
        }
        if (options.version) {
            std::printf("marlovex %s\n", MARLOVEX_VERSION);
            return 0;
        }
        if (!options.script.empty()) script = host::loadScript(options.script);
        if (!options.record.empty()) {
            try {
                record = std::make_unique<host::ScriptWriter>(options.record);
            } catch (const std::runtime_error& e) {
                throw std::runtime_error(std::string("--record: ") + e.what());
            }
        }
    } catch (const OptionError& e) {
        std::fprintf(stderr, "marlovex: %s; try 'marlovex --help'\n", e.what());
        return 2;
    } catch (const std::runtime_error& e) {  // ScriptError, --record
        std::fprintf(stderr, "marlovex: %s\n", e.what());
        return 2;
    }

    pc::MachineConfig config;
    config.speedPercent = options.speedPercent;
    config.startSecondsOfDay =
        options.clock.value_or(options.headless ? kHeadlessClock : localSecondsOfDay());
    config.seedFixed = options.seed.has_value();
    config.seed = options.seed.value_or(0);
    config.until = options.until.value_or(host::kNever);
    if (record) {
        std::string replay =
            "replay with: marlovex --headless --clock " + clockText(config.startSecondsOfDay);
        if (config.seedFixed) replay += " --seed " + std::to_string(config.seed);
        if (config.speedPercent != 100) replay += " --speed " + std::to_string(config.speedPercent);
        record->comment("marlovex " MARLOVEX_VERSION " key record");
        record->comment(replay + " --script " + options.record);
        config.keyLog = [&](const host::KeyEvent& e) { record->write(e); };
    }

    std::unique_ptr<host::Host> inner;
    if (options.headless) {
        inner = std::make_unique<host::HeadlessHost>();
    } else {
        host::SdlOptions sdl;
        sdl.scale = options.scale;
        sdl.integerScaling = options.integerScaling;
        sdl.fullscreen = options.fullscreen;
        sdl.mute = options.mute;
        sdl.startSecondsOfDay = config.startSecondsOfDay;
        try {
            inner = host::makeSdlHost(sdl);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }

    RunHost host(*inner, std::move(script), options.snapshots, !options.audioOut.empty());
    pc::resetMachine(host, config);
    Outcome outcome = play(host, options.testCard);

    try {
        if (outcome.reason == "program-end") host.takeRemainingSnapshots(pc::frame());
        host.reportMissedSnapshots(pc::machineTime());
        if (!options.audioOut.empty())
            host::writeWav(options.audioOut, host.tones(), pc::machineTime());
        if (!options.dumpState.empty()) dumpState(options.dumpState, outcome.reason);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "marlovex: %s\n", e.what());
        if (outcome.status == 0) outcome.status = 1;
    }
    return outcome.status;
}
