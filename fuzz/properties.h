#pragma once
// What must hold for any bytes handed to the game's three readers of outside
// text: key scripts, tunes and the score file. Each check returns an empty
// string when the input was handled soundly (accepted, or refused with the
// reader's own clear error) and a description of the fault otherwise. The
// fuzz targets abort on a fault; the regression tests run the same checks over
// the inputs that once found one.
#include <string>
#include <string_view>

namespace fuzz {

// parseScript: refuses with a ScriptError naming a line of the input, or
// gives events in time order whose script text reads back to the same events.
std::string checkScript(std::string_view bytes);

// parseMusic: the first bytes choose the tempo, octave, length and
// articulation a tune starts from, the rest is the tune. It refuses with
// error 5 and leaves the state alone, or gives notes the speaker can play and
// a state inside the language's ranges, the same on every run.
std::string checkMusic(std::string_view bytes);

// The score file. With a first byte below 128 the rest is the file as the
// game reads it: a table comes back, or error 6, 62 or 75; a table read
// writes out as five records that read back the same. With a first byte of
// 128 or more the rest makes a table of any points and names: written and
// read back it is the same table (a double quote in a name is written as an
// apostrophe and a Ctrl-Z as a blank, as the writer promises).
std::string checkScoreFile(std::string_view bytes);

}  // namespace fuzz
