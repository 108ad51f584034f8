/*
 * Checks how KeyMap turns host keys and pad controls into PC keys, and which title the window
 * shows for the lock and pause states. Most cases are table rows, each run as its own
 * parameterized test. Keys are looked up by script name and mostly compared by script name again,
 * so a failure prints readable names. Each test starts from a new KeyMap, so its defaults are in
 * force until add() changes them.
 */
#include "host/key_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/script.h"
#include "host/window_title.h"

namespace host {
namespace {

// The lookup result is dereferenced without a check, so the name must be one that keyByName knows.
KeyEvent named(const char* name) {
    return *keyByName(name);
}

// The PC key's script name, or "None".
std::string given(const std::optional<KeyEvent>& key) {
    return key ? keyName(*key) : "None";
}

struct MapCase {
    // Added in this order, which matters where two of them name the same host key.
    std::vector<const char*> mappings;
    const char* hostKey;
    const char* pcKey;  // what that host key gives; "None" for nothing
};

// Each PC key as itself, by any letter case, with blanks around the names; a
// later mapping of the same key wins; a mapping is not followed on.
const MapCase kMapCases[] = {
    {{}, "LCtrl", "LCtrl"},
    {{}, "RCtrl", "RCtrl"},
    {{"Z=LCtrl"}, "z", "LCtrl"},
    {{"z=lctrl"}, "Z", "LCtrl"},
    {{" X = LAlt "}, "X", "LAlt"},
    {{"Z=LCtrl"}, "LCtrl", "LCtrl"},
    {{"Z=LCtrl", "LCtrl=Z"}, "LCtrl", "z"},
    {{"Z=LCtrl", "LCtrl=Z"}, "Z", "LCtrl"},
    {{"Z=LCtrl", "Z=LAlt"}, "Z", "LAlt"},
    {{"RCtrl=LCtrl"}, "RCtrl", "LCtrl"},
    {{"RCtrl=LCtrl"}, "LCtrl", "LCtrl"},
    {{"LAlt=None"}, "LAlt", "None"},
    {{"KP4=Left"}, "KP4", "Left"},
    {{"Scan:E05B=Pause"}, "Scan:E05B", "Pause"},
    {{"Pause=Esc"}, "Pause", "Esc"},
    {{"F11=F1"}, "F11", "F1"},
};

class KeyMapping : public ::testing::TestWithParam<MapCase> {};

TEST_P(KeyMapping, GivesThePcKey) {
    KeyMap map;
    for (const char* m : GetParam().mappings) map.add(m);
    // With Z=LCtrl and LCtrl=Z both added, host Z gives LCtrl: the result is not looked up a
    // second time, which would lead back to z.
    EXPECT_EQ(given(map.key(named(GetParam().hostKey))), GetParam().pcKey);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyMapping, ::testing::ValuesIn(kMapCases));

TEST(KeyMap, MappedTellsTheKeysThePlayerMapped) {
    KeyMap map;
    map.add("F11=F1");
    // Mapping a key to None still counts as mapping it, so mapped() differs from asking whether
    // key() gives anything.
    map.add("LAlt=None");
    EXPECT_TRUE(map.mapped(named("F11")));
    EXPECT_TRUE(map.mapped(named("LAlt")));
    EXPECT_FALSE(map.mapped(named("F12")));
    // F1 appears above only as the target of F11=F1, and being a target does not make a key
    // mapped.
    EXPECT_FALSE(map.mapped(named("F1")));
    // The extended twin of a key is a key of its own.
    EXPECT_FALSE(map.mapped(named("RAlt")));
}

TEST(KeyMap, MappedKeysAreExactlyThePcKeys) {
    KeyMap map;
    map.add("Q=RCtrl");
    map.add("W=Pause");
    // Both Ctrl keys have scan code 0x1D. Only the extended flag tells the right one from the
    // left, so the flags are checked along with the code.
    const KeyEvent ctrl = *map.key(named("Q"));
    EXPECT_EQ(ctrl.scan, 0x1D);
    EXPECT_TRUE(ctrl.extended);
    EXPECT_FALSE(ctrl.pause);
    EXPECT_TRUE(ctrl.down);
    // Num Lock also uses scan code 0x45, so the pause flag is what makes this key Pause.
    const KeyEvent pause = *map.key(named("W"));
    EXPECT_TRUE(pause.pause);
    EXPECT_EQ(pause.scan, 0x45);
}

struct PadCase {
    PadControl control;
    const char* name;
    // Script name of the PC key the control gives before any mapping is added, or "None".
    const char* byDefault;
};

const PadCase kPadCases[] = {
    {PadControl::A, "PadA", "LCtrl"},
    {PadControl::B, "PadB", "LAlt"},
    {PadControl::X, "PadX", "Space"},
    {PadControl::Y, "PadY", "PgDn"},
    {PadControl::Back, "PadBack", "F1"},
    {PadControl::Guide, "PadGuide", "None"},
    {PadControl::Start, "PadStart", "Esc"},
    {PadControl::LeftStickButton, "PadLeftStick", "None"},
    {PadControl::RightStickButton, "PadRightStick", "None"},
    {PadControl::LeftShoulder, "PadLB", "None"},
    {PadControl::RightShoulder, "PadRB", "PgDn"},
    {PadControl::Up, "PadUp", "Left"},  // Left arrow moves the ship up
    {PadControl::Down, "PadDown", "Right"},
    {PadControl::Left, "PadLeft", "None"},
    {PadControl::Right, "PadRight", "None"},
    {PadControl::StickUp, "PadStickUp", "Left"},
    {PadControl::StickDown, "PadStickDown", "Right"},
    {PadControl::StickLeft, "PadStickLeft", "None"},
    {PadControl::StickRight, "PadStickRight", "None"},
    {PadControl::LeftTrigger, "PadLT", "None"},
    {PadControl::RightTrigger, "PadRT", "None"},
};

class PadMapping : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadMapping, HasItsNameAndDefaultAndCanBeMapped) {
    const PadCase& c = GetParam();
    EXPECT_EQ(padControlName(c.control), c.name);
    KeyMap map;
    EXPECT_EQ(given(map.pad(c.control)), c.byDefault);
    // The added mapping replaces the default, and the None that follows replaces Enter in turn, so
    // a control can be silenced whatever it gave before.
    map.add(std::string(c.name) + "=Enter");
    EXPECT_EQ(given(map.pad(c.control)), "Enter");
    map.add(std::string(c.name) + "=None");
    EXPECT_EQ(given(map.pad(c.control)), "None");
    // A pad control is no key: the keyboard is as it was.
    EXPECT_FALSE(map.mapped(named("Enter")));
}

INSTANTIATE_TEST_SUITE_P(Pad, PadMapping, ::testing::ValuesIn(kPadCases));

struct BadMapping {
    const char* mapping;
    // The whole exception text, compared for equality: a change of wording in KeyMap has to be
    // made here too.
    const char* message;
};

class BadMappings : public ::testing::TestWithParam<BadMapping> {};

TEST_P(BadMappings, NameWhatIsWrongAndChangeNothing) {
    KeyMap map;
    try {
        map.add(GetParam().mapping);
        // Unlike FAIL, this does not leave the test, so the checks that the map is unchanged still
        // run after a wrongly accepted mapping.
        ADD_FAILURE() << "accepted " << GetParam().mapping;
    } catch (const KeyMapError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
    // A refused mapping must leave the map like a new one, whichever half was wrong: after
    // Z=Laser, Z still gives z, and after PadA=Fire, PadA still gives LCtrl.
    EXPECT_EQ(given(map.key(named("Z"))), "z");
    EXPECT_EQ(given(map.pad(PadControl::A)), "LCtrl");
}

INSTANTIATE_TEST_SUITE_P(Keys, BadMappings,
                         ::testing::Values(BadMapping{"Z=Laser", "unknown PC key 'Laser'"},
                                           BadMapping{"Z=", "unknown PC key ''"},
                                           BadMapping{"PadA=Fire", "unknown PC key 'Fire'"},
                                           BadMapping{"Joy1=LCtrl", "unknown host key 'Joy1'"},
                                           BadMapping{"=LCtrl", "unknown host key ''"},
                                           BadMapping{"Z",
                                                      "expected HOST=PC (two key names), not 'Z'"},
                                           BadMapping{"Z=Scan:80", "unknown PC key 'Scan:80'"}));

struct TitleCase {
    // Pausing alone leaves the plain title, while a Num Lock warning still shows during a pause.
    bool capsLock, numLock, paused;
    const char* title;
};

class WindowTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(WindowTitle, SaysWhichLockStopsTheGuns) {
    const TitleCase& c = GetParam();
    EXPECT_EQ(windowTitle({.capsLock = c.capsLock, .numLock = c.numLock, .paused = c.paused}),
              c.title);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WindowTitle,
    ::testing::Values(
        TitleCase{false, false, false, "MARLOVEX"}, TitleCase{false, false, true, "MARLOVEX"},
        TitleCase{true, false, false, "MARLOVEX — CAPS LOCK is on: CTRL and ALT do not fire"},
        TitleCase{false, true, true, "MARLOVEX — NUM LOCK is on: CTRL and ALT do not fire"},
        TitleCase{true, true, false,
                  "MARLOVEX — CAPS LOCK and NUM LOCK are on: CTRL and ALT do not fire"}));

}  // namespace
}  // namespace host
