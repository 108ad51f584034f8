// The line prompt of a machine with no command interpreter (the browser's F2).
#include "platform/shell_line.h"

#include <gtest/gtest.h>

#include <string>

#include "host/headless/headless_host.h"
#include "host/script.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/screen.h"

namespace {

constexpr const char* kMessage = "No command shell here.";

// Rows count from 1 as on the PC's screen, while the cells lie in one array from 0, hence the row
// - 1. The trailing blanks are cut off so that tests can compare with plain text.
std::string rowText(int row) {
    std::string text;
    for (int c = 0; c < host::Frame::kTextColumns; ++c)
        text += static_cast<char>(pc::frame().cells[(row - 1) * host::Frame::kTextColumns + c].ch);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is the
    // empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

int countRows(const std::string& text) {
    int n = 0;
    for (int r = 1; r <= host::Frame::kTextRows; ++r) n += rowText(r) == text;
    return n;
}

struct LineCase {
    const char* name;
    const char* script;
    bool returns;            // false: the script runs out at the prompt
    // The message is printed once before the first prompt, so 1 means that no line was answered
    // and 2 that one was.
    int messages;            // rows showing the message
    const char* lastPrompt;  // the last prompt row, as typed
};

// A prompt with nothing typed reads ">" here, since rowText cuts the blank after it. In the
// mixed-case entry two of the three blanks after ">" were typed.
const LineCase kCases[] = {
    {"ExitInLowerCase", "100 type exit\n1000 tap Enter\n", true, 1, "> exit"},
    {"ExitInMixedCaseWithBlanks", "100 type   eXiT \n1000 tap Enter\n", true, 1, ">   eXiT"},
    {"ACommandIsAnsweredWithTheMessage",
     "100 type dir\n500 tap Enter\n600 type EXIT\n1500 tap Enter\n", true, 2, "> EXIT"},
    {"AnEmptyLineIsNotAnswered", "100 tap Enter\n200 tap Enter\n300 type exit\n900 tap Enter\n",
     true, 1, "> exit"},
    {"BackspaceMends", "100 type exiq\n600 tap Backspace\n700 type t\n900 tap Enter\n", true, 1,
     "> exit"},
    {"EscapeClearsTheLine", "100 type exit\n600 tap Esc\n700 tap Enter\n", false, 1, ">"},
    {"MoreThanExitIsNotExit", "100 type exit now\n1200 tap Enter\n", false, 2, ">"},
    {"NoEnterNoExit", "100 type exit\n", false, 1, "> exit"},
};

class LineShell : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineShell, ReadsLinesUntilExit) {
    const LineCase& c = GetParam();
    host::HeadlessHost host;
    pc::resetMachine(host);
    // The game's box stays above; the prompt starts below it.
    pc::setScreenMode(0, 0);
    pc::locateCursor(3, 22);
    pc::printText("Type EXIT to Return");
    pc::locateCursor(5, 1);
    host.setScript(host::parseScript(c.script));

    bool returned = true;
    try {
        pc::runLineShell(kMessage);
    } catch (const host::RunEnd& end) {
        // The headless host ends a run by throwing, so a prompt still waiting when the keys are
        // used up lands here instead of returning.
        EXPECT_EQ(end.reason, "script-exhausted");
        returned = false;
    }
    EXPECT_EQ(returned, c.returns);
    EXPECT_EQ(rowText(3), "                     Type EXIT to Return");
    EXPECT_EQ(rowText(5), kMessage);
    EXPECT_EQ(countRows(kMessage), c.messages);
    int last = 0;
    for (int r = 1; r <= host::Frame::kTextRows; ++r)
        if (rowText(r).starts_with(">")) last = r;
    // It must stop the test: with no prompt found last is 0, and rowText(0) would read before the
    // first cell.
    ASSERT_GT(last, 5);
    EXPECT_EQ(rowText(last), c.lastPrompt);
    // The keys went to the prompt, none to the key queue.
    EXPECT_EQ(pc::readKey(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, LineShell, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
