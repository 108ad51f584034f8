// The page's inputs as PC keys: the keyboard through the player's map, the
// page's own buttons as the keys they name, the gamepads in the window's
// layout, and a PC key held by several inputs at once.
#include "host/web/web_input.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/script.h"
#include "host/web/web_keymap.h"

namespace host {
namespace {

// Splits the comma-separated list of input names. A name's position in the result is the index
// that take() expects, so the order matters as much as the names.
std::vector<std::string> names() {
    std::vector<std::string> out;
    std::stringstream all(WebInput::inputNames());
    for (std::string name; std::getline(all, name, ',');) out.push_back(name);
    return out;
}

// Looks a name up by a plain search. An unknown name records a failure but doesn't stop the test,
// so a typing slip in the table shows up under its own name.
int indexOf(const std::string& name) {
    const std::vector<std::string> all = names();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == name) return static_cast<int>(i);
    ADD_FAILURE() << "the page has no input " << name;
    return -1;
}

// One input as the page sends it: "k" keyboard, "s" the page's buttons and
// typing, "p" a pad; "+" down, "-" up; the browser's locks for the keyboard.
struct Step {
    const char* source;
    const char* name;
    char direction;
    // A set of bits, as the cases show: 1 is Caps Lock on, 2 is Num Lock on, 3 is both. Left out,
    // it means that both are off.
    int locks = 0;
};

struct InputCase {
    const char* what;
    // Each is written HOST=PC, as for the command line's --map, and they are added in this order.
    std::vector<const char*> mappings;
    std::vector<Step> steps;
    // The complete list in order, so an event too many fails as surely as a missing one. Empty
    // means that the steps must give nothing.
    std::vector<std::string> pcKeys;  // "down LCtrl", "up Left", ...
};

// Plays one case and returns its events as text. The map and the input are new for each case, so
// no held key or lock state carries over. The map is filled before the input is built from it, and
// outlives it.
std::vector<std::string> run(const InputCase& c) {
    KeyMap keys;
    for (const char* m : c.mappings) keys.add(m);
    WebInput input(keys);
    std::vector<KeyEvent> out;
    for (const Step& s : c.steps) {
        // Only the first letter counts, and anything but "k" or "s" is taken as a pad.
        const InputSource source = s.source[0] == 'k'   ? InputSource::Keyboard
                                   : s.source[0] == 's' ? InputSource::Screen
                                                        : InputSource::Pad;
        // "lost" is a command to this loop and not an input: it lets go of everything held,
        // whatever source and direction the step gives. It has to be caught before indexOf(),
        // which would report it as an unknown name.
        if (std::string(s.name) == "lost") {
            input.releaseAll(out);
            continue;
        }
        // Events of all steps gather in one list. A step may add none, one or several: KeyA down
        // with Caps Lock on adds a press and a release of CapsLock and then "down a".
        input.take({.index = indexOf(s.name),
                    .down = s.direction == '+',
                    .source = source,
                    .locks = s.locks},
                   out);
    }
    std::vector<std::string> given;
    for (const KeyEvent& e : out) {
        // The steps carry no time, and the events must come out with time 0.
        EXPECT_EQ(e.time, 0);
        given.push_back(std::string(e.down ? "down " : "up ") + keyName(e));
    }
    return given;
}

// Several rows rest on holds being counted per PC key. In the default layout ten pad controls go
// down but seven events come out: PadRB shares PgDn with PadY, which already holds it, and
// PadGuide and PadLT are mapped to nothing. With Left held by keyboard, page button and pad, only
// the third release gives "up Left". When the keyboard is lost, the releases are expected in a
// fixed order that is not the order of pressing: Right went down before Space but comes up after
// it.
const InputCase kCases[] = {
    {"a key unmapped is itself",
     {},
     {{"k", "ControlLeft", '+'}, {"k", "ControlLeft", '-'}},
     {"down LCtrl", "up LCtrl"}},
    {"the grey keys keep their prefix",
     {},
     {{"k", "ArrowLeft", '+'}, {"k", "ControlRight", '+'}},
     {"down Left", "down RCtrl"}},
    {"a mapped key gives its PC key",
     {"Z=LCtrl"},
     {{"k", "KeyZ", '+'}, {"k", "KeyZ", '-'}},
     {"down LCtrl", "up LCtrl"}},
    {"a key mapped to None gives nothing",
     {"LAlt=None"},
     {{"k", "AltLeft", '+'}, {"k", "AltLeft", '-'}},
     {}},
    {"a key that went down before the page had it is not released", {}, {{"k", "KeyA", '-'}}, {}},
    {"a second down of a held key is the browser's repeat",
     {},
     {{"k", "KeyA", '+'}, {"k", "KeyA", '+'}},
     {"down a"}},
    {"Pause is one press and no release",
     {},
     {{"k", "Pause", '+'}, {"k", "Pause", '-'}},
     {"down Pause"}},
    {"Pause mapped away", {"Pause=None"}, {{"k", "Pause", '+'}}, {}},

    {"the page's button is the key it names, past the map",
     {"LCtrl=None", "Left=Z"},
     {{"s", "ControlLeft", '+'}, {"s", "ArrowLeft", '+'}, {"s", "ControlLeft", '-'}},
     {"down LCtrl", "down Left", "up LCtrl"}},
    {"typing an upper-case letter on the phone",
     {},
     {{"s", "ShiftLeft", '+'}, {"s", "KeyQ", '+'}, {"s", "KeyQ", '-'}, {"s", "ShiftLeft", '-'}},
     {"down LShift", "down q", "up q", "up LShift"}},
    {"a button let go that was never pressed", {}, {{"s", "Space", '-'}}, {}},

    {"the pad's default layout",
     {},
     {{"p", "PadA", '+'},
      {"p", "PadB", '+'},
      {"p", "PadX", '+'},
      {"p", "PadY", '+'},
      {"p", "PadRB", '+'},
      {"p", "PadStart", '+'},
      {"p", "PadBack", '+'},
      {"p", "PadDown", '+'},
      {"p", "PadGuide", '+'},
      {"p", "PadLT", '+'}},
     {"down LCtrl", "down LAlt", "down Space", "down PgDn", "down Esc", "down F1", "down Right"}},
    {"the stick and the D-pad both move the ship",
     {},
     {{"p", "PadStickUp", '+'}, {"p", "PadStickDown", '+'}},
     {"down Left", "down Right"}},
    {"pad controls mapped by the window's names",
     {"PadA=LAlt", "padb=None", "PadLT=F1"},
     {{"p", "PadA", '+'}, {"p", "PadB", '+'}, {"p", "PadLT", '+'}, {"p", "PadA", '-'}},
     {"down LAlt", "down F1", "up LAlt"}},
    {"a pad control let go that was never held", {}, {{"p", "PadA", '-'}}, {}},

    {"a key held by two inputs goes up with the last",
     {},
     {{"k", "ArrowLeft", '+'},
      {"s", "ArrowLeft", '+'},
      {"p", "PadUp", '+'},
      {"k", "ArrowLeft", '-'},
      {"p", "PadUp", '-'},
      {"s", "ArrowLeft", '-'}},
     {"down Left", "up Left"}},
    {"two pad controls of one key",
     {},
     {{"p", "PadY", '+'}, {"p", "PadRB", '+'}, {"p", "PadY", '-'}, {"p", "PadRB", '-'}},
     {"down PgDn", "up PgDn"}},
    {"a key mapped onto another that is held",
     {"Z=LCtrl"},
     {{"k", "ControlLeft", '+'}, {"k", "KeyZ", '+'}, {"k", "ControlLeft", '-'}, {"k", "KeyZ", '-'}},
     {"down LCtrl", "up LCtrl"}},

    {"losing the keyboard lets go of what every input holds, once each",
     {"Z=LCtrl"},
     {{"k", "KeyZ", '+'},
      {"s", "ControlLeft", '+'},
      {"p", "PadDown", '+'},
      {"s", "Space", '+'},
      {"k", "lost", '-'},
      {"k", "KeyZ", '-'},
      {"s", "Space", '-'},
      {"p", "PadDown", '-'}},
     {"down LCtrl", "down Right", "down Space", "up LCtrl", "up Space", "up Right"}},
    {"after the loss a held key presses again",
     {},
     {{"p", "PadA", '+'}, {"k", "lost", '-'}, {"p", "PadA", '+'}},
     {"down LCtrl", "up LCtrl", "down LCtrl"}},

    {"the PC's Caps Lock follows the browser's first",
     {},
     {{"k", "KeyA", '+', 1}, {"k", "KeyA", '-', 1}, {"k", "KeyB", '+', 0}},
     {"down CapsLock", "up CapsLock", "down a", "up a", "down CapsLock", "up CapsLock", "down b"}},
    {"and Num Lock", {}, {{"k", "Numpad8", '+', 2}}, {"down NumLock", "up NumLock", "down KP8"}},
    {"the lock key itself is not followed, it switches",
     {},
     {{"k", "CapsLock", '+', 1}, {"k", "CapsLock", '-', 1}, {"k", "KeyA", '+', 1}},
     {"down CapsLock", "up CapsLock", "down a"}},
    {"the page's buttons carry no locks", {}, {{"s", "KeyA", '+', 3}}, {"down a"}},
    {"a lock key mapped away is not followed",
     {"CapsLock=LCtrl"},
     {{"k", "CapsLock", '+', 1}, {"k", "KeyA", '+', 1}},
     {"down LCtrl", "down a"}},
};

TEST(WebInput, GivesThePcKeysOfEachInput) {
    // A failed row is reported by its description and the remaining rows still run.
    for (const InputCase& c : kCases) EXPECT_EQ(run(c), c.pcKeys) << c.what;
}

// Pins the numbering that the page and take() share: keys from 0 in the order of webKeys(), then
// the pad controls in the order of their enum. Reordering either table changes the indices.
TEST(WebInput, NamesEveryKeyThenEveryPadControl) {
    const std::vector<std::string> all = names();
    // This must stop the test when it fails, because the loops below index the list by the sizes
    // of the two tables.
    ASSERT_EQ(all.size(), webKeys().size() + kPadControls);
    for (std::size_t i = 0; i < webKeys().size(); ++i) EXPECT_EQ(all[i], webKeys()[i].code);
    for (std::size_t c = 0; c < kPadControls; ++c)
        EXPECT_EQ(all[webKeys().size() + c], padControlName(static_cast<PadControl>(c)));
}

// Keyboard and page buttons may use only the key part of the numbering and pads only the part
// after it. An index from the wrong part, or from outside both, must be dropped.
TEST(WebInput, AnIndexOutsideItsKindGivesNothing) {
    WebInput input;
    std::vector<KeyEvent> out;
    const int keys = static_cast<int>(webKeys().size());
    // Just below the first key, the first pad control, just past the last pad control, and far
    // outside.
    for (int index : {-1, keys, keys + static_cast<int>(kPadControls), 100000}) {
        input.take({.index = index, .down = true, .source = InputSource::Keyboard}, out);
        input.take({.index = index, .down = true, .source = InputSource::Screen}, out);
    }
    // Here 0 and keys - 1 are real keys, the first and the last, but no pad may send them.
    for (int index : {0, keys - 1, keys + static_cast<int>(kPadControls), -5})
        input.take({.index = index, .down = true, .source = InputSource::Pad}, out);
    // All twelve calls write to the same list, so a single check at the end covers them.
    EXPECT_TRUE(out.empty()) << out.size() << " events";
}

}  // namespace
}  // namespace host
