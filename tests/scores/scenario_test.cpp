// A whole short game to its end: the opening, a few moves and shots, Esc and
// "y", a typed name, the table, a key and the closing screen; and the same
// end through the program itself, which leaves the closing screen on the
// terminal.
#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "../support/paths.h"
#include "ending_fixture.h"
#include "flow/flow.h"
#include "host/png.h"
#include "host/render.h"

namespace ending_test {
namespace {

// A host that presses keys when the game is ready for them: the director
// looks at the machine every 20 ms of machine time and adds key presses
// with press().
class DirectedHost : public host::Host {
  public:
    static constexpr host::Nanos kLost = 600'000 * kMs;  // a run that lost its way ends here

    std::function<void(host::Nanos now)> director;

    // A script line without its time ("tap Esc", "type y"), at `at`.
    void press(host::Nanos at, const std::string& action) {
        for (host::KeyEvent e : host::parseScript("0 " + action + "\n")) {
            e.time += at;
            pending_.push_back(e);
        }
        std::stable_sort(pending_.begin(), pending_.end(),
                         [](const auto& a, const auto& b) { return a.time < b.time; });
    }

    host::Nanos sync(host::Nanos now, const host::Frame&,
                     std::vector<host::KeyEvent>& events) override {
        director(now);
        take(now, events);
        return std::min(next(), now + 20 * kMs);
    }

    // The director keeps looking while the game waits.
    host::Nanos wait(host::Nanos now, host::Nanos deadline, const host::Frame&,
                     std::vector<host::KeyEvent>& events) override {
        for (;;) {
            director(now);
            const host::Nanos stepEnd = std::min(deadline, now + 20 * kMs);
            if (next() <= stepEnd) {
                const host::Nanos t = std::max(now, next());
                take(t, events);
                return t;
            }
            if (stepEnd == deadline) return std::max(now, deadline);
            now = stepEnd;
            if (now > kLost) throw host::RunEnd{3, "nothing to press"};
        }
    }

    void tone(const host::ToneSpan& span) override { tape_.tone(span); }
    void cut(host::Nanos at) override { tape_.cut(at); }
    host::Nanos realTimeNow(host::Nanos now) override { return now; }
    void finalFrame(const host::Frame&) override {}

  private:
    host::Nanos next() const { return pending_.empty() ? host::kNever : pending_.front().time; }
    void take(host::Nanos now, std::vector<host::KeyEvent>& events) {
        while (!pending_.empty() && pending_.front().time <= now) {
            events.push_back(pending_.front());
            pending_.pop_front();
        }
    }

    std::deque<host::KeyEvent> pending_;
    host::ToneTape tape_;
};

// Renders the screen to a PNG in the scratch directory, and also into
// $MARLOVEX_SNAPSHOTS when that is set, for a look at it.
host::Image snapshot(const host::Frame& frame, const std::string& name) {
    host::Image image;
    host::renderFrame(frame, image);
    host::writePng(name, image);
    if (const char* dir = std::getenv("MARLOVEX_SNAPSHOTS"))
        host::writePng(std::string(dir) + "/" + name, image);
    return image;
}

TEST(EndingScenario, ShortGameEscYesNameTableAndClosingScreen) {
    ScratchDirectory directory;
    DirectedHost host;
    pc::MachineConfig config;
    config.until = DirectedHost::kLost;
    pc::resetMachine(host, config);
    game = GameState{};

    const std::string name = "Captain1";
    enum class Phase { Opening, Playing, Naming, Table, Closing } phase = Phase::Opening;
    std::size_t typed = 0;
    host::Nanos lastPress = 0;
    std::string defaultFileSeen;
    host::Frame nameScreen, tableScreen;
    host.director = [&](host::Nanos now) {
        const bool quiet = now - lastPress > 300 * kMs;
        auto press = [&](const std::string& action, host::Nanos after = kMs) {
            host.press(now + after, action);
            lastPress = now + after;
        };
        switch (phase) {
            case Phase::Opening:
                if (game.enemyDamageLimit == 6 && pc::screenMode() == 12) {
                    // The first level has started: a few moves and shots, Esc, y.
                    phase = Phase::Playing;
                    for (int i = 0; i < 8; ++i) press("tap Right", (500 + 150 * i) * kMs);
                    for (int i = 0; i < 4; ++i) press("tap LCtrl", (2000 + 600 * i) * kMs);
                    press("tap Esc", 5000 * kMs);
                    press("type y", 6000 * kMs);
                } else if (now - lastPress > 1000 * kMs) {
                    press("tap Space");  // whatever the opening waits for
                }
                break;
            case Phase::Playing:
                if (pc::screenMode() == 13) {
                    defaultFileSeen = readFile("scores.dat");
                    phase = Phase::Naming;
                }
                break;
            case Phase::Naming:
                if (!quiet) break;
                if (typed == name.size() - 1) nameScreen = pc::frame();
                press("type " + name.substr(typed++, 1));
                if (typed == name.size()) phase = Phase::Table;
                break;
            case Phase::Table:
                if (pc::screenMode() == 13 && screenText(18, 15, 15) == "Hit Any Key....") {
                    tableScreen = pc::frame();
                    press("tap Space");
                    phase = Phase::Closing;
                }
                break;
            case Phase::Closing:
                break;
        }
    };

    const Outcome outcome = runProcedure([] { gameStartUp(); });
    ASSERT_TRUE(outcome.programEnded)
        << outcome.runEnd << " at " << pc::machineTime() / kMs << " ms, mode " << pc::screenMode()
        << ", phase " << static_cast<int>(phase) << ", level " << game.level;
    EXPECT_EQ(outcome.status, 0);

    // The missing file was created with its default, then replaced.
    const std::string shade = "0,\"" + std::string(8, '\xB1') + "\"\r\n";
    EXPECT_EQ(defaultFileSeen, shade + shade + shade + shade + shade);
    const std::string entry = std::to_string(game.score) + ",\"" + name + "\"\r\n";
    EXPECT_EQ(readFile("scores.dat"), game.score > 0 ? entry + shade + shade + shade + shade
                                                     : shade + shade + shade + shade + entry);

    // Screen one, before the last letter: the score and the name so far.
    ASSERT_EQ(nameScreen.mode, 13);
    EXPECT_EQ(screenText(7, 10, 18, nameScreen),
              "SCORE: " + pc::formatUsing("###,###,###", game.score));
    EXPECT_EQ(screenText(14, 20, 8, nameScreen), pc::cp437("CAPTAIN█"));
    const host::Image one = snapshot(nameScreen, "name-entry.png");
    EXPECT_EQ(one.width, 320);
    EXPECT_EQ(one.rgb[static_cast<std::size_t>(10 * one.width + 25)], host::vgaPaletteRgb(9));

    // Screen two: the table, the ship, the prompt.
    ASSERT_EQ(tableScreen.mode, 13);
    EXPECT_EQ(screenText(3, 13, 13, tableScreen), "HIGH SCORES!!");
    EXPECT_EQ(screenText(18, 15, 15, tableScreen), "Hit Any Key....");
    // Above 0 the new entry leads the table; at 0 it stays in the fifth slot.
    EXPECT_EQ(screenText(9, 10, 8, tableScreen),
              game.score > 0 ? "CAPTAIN1" : std::string(8, '\xB1'));
    int shipPixels = 0;
    for (int y = 150; y < 200; ++y)
        for (int x = 40; x < 240; ++x)
            shipPixels += tableScreen.pixels[static_cast<std::size_t>(y * 320 + x)] != 0;
    EXPECT_GT(shipPixels, 300) << "the ship under the table";
    snapshot(tableScreen, "table.png");

    // The closing screen.
    ASSERT_EQ(pc::frame().mode, 0);
    EXPECT_EQ(screenText(1, 2, 1), "\xC9");
    EXPECT_EQ(screenText(23, 4, 77), std::string(77, '\xB1'));
    const host::Image closing = snapshot(pc::frame(), "closing.png");
    EXPECT_EQ(closing.width, 640);
    EXPECT_EQ(closing.height, 400);
}

// The program itself, headless, from a script that keeps pressing Esc and
// "y" (so it gets through whatever the opening waits for, quits within a
// second of the first level, and types Esc y Esc y ... as the name): the
// last text screen it leaves on the console, its status and its file.
struct ProgramCase {
    const char* label;
    const char* fixture;  // the scores.dat it starts with, or none
    int status;
    std::vector<std::string> lines;  // the first lines of its output, UTF-8
    std::size_t lineCount;
};
void PrintTo(const ProgramCase& c, std::ostream* os) {
    *os << c.label;
}

std::string runProgram(const std::string& arguments, int& status) {
    const std::string command = "'" + testsupport::programPath() + "' --no-config " + arguments +
                                " >out.txt 2>err.txt </dev/null";
    const int raw = std::system(command.c_str());
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return readFile("out.txt");
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    EXPECT_EQ(at, text.size()) << "the output ends with a line end";
    return lines;
}

std::string repeated(const std::string& utf8, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += utf8;
    return out;
}

class ProgramEnding : public ::testing::TestWithParam<ProgramCase> {
  protected:
    ScratchDirectory directory;
};

TEST_P(ProgramEnding, LeavesItsLastTextScreenOnTheConsole) {
    const ProgramCase& c = GetParam();
    if (c.fixture != nullptr) writeFile("scores.dat", fixture(c.fixture));
    const std::string before = readFile("scores.dat");
    std::string script;
    for (int s = 1; s <= 300; ++s)
        script += std::to_string(s) + "000 tap Esc\n" + std::to_string(s) + "500 type y\n";
    writeFile("keys.txt", script);
    int status = -1;
    const std::vector<std::string> lines =
        splitLines(runProgram("--headless --script keys.txt --dump-state state.json", status));
    EXPECT_EQ(status, c.status) << readFile("err.txt");
    ASSERT_EQ(lines.size(), c.lineCount);
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(lines[i], c.lines[i]) << i + 1;
    for (const std::string& line : lines) EXPECT_TRUE(line.empty() || line.back() != ' ');

    if (c.fixture != nullptr) {
        EXPECT_EQ(readFile("scores.dat"), before) << "the error leaves the file as it was";
        return;
    }
    EXPECT_EQ(lines[21], " ╚" + repeated("═", 76) + "╝▒");
    EXPECT_EQ(lines[22], "   " + repeated("▒", 77));
    for (std::size_t i = 1; i < 21; ++i) {
        EXPECT_EQ(lines[i].substr(0, 4), " ║") << i + 1;
        EXPECT_EQ(lines[i].substr(lines[i].size() - 6), "║▒") << i + 1;
    }
    const std::string state = readFile("state.json");
    const std::size_t at = state.find("\"score\": ");
    ASSERT_NE(at, std::string::npos);
    const int score = std::atoi(state.c_str() + at + 9);
    const std::string shade = "0,\"" + std::string(8, '\xB1') + "\"\r\n";
    const std::string entry = std::to_string(score) + ",\"\x1by\x1by\x1by\x1by\"\r\n";
    EXPECT_EQ(readFile("scores.dat"), score > 0 ? entry + shade + shade + shade + shade
                                                : shade + shade + shade + shade + entry);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ProgramEnding,
    ::testing::Values(
        ProgramCase{"ClosingScreen",
                    nullptr,
                    0,
                    {" ╔" + repeated("═", 76) + "╗", " ║" + std::string(76, ' ') + "║▒"},
                    23},
        ProgramCase{"ErrorScreen",
                    "damaged_number.dat",
                    1,
                    {"", "Please write the error number down for reference:  75", "",
                     "To Correct the problem delete the SCORES.DAT file, and try again.", "", "",
                     "            Hit Any Key...."},
                    7}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace ending_test
