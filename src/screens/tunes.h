#pragma once
// The theme tune, in five pieces of music macro language. The demonstration
// plays it in two halves: "MF" and pieces 1 to 3, then pieces 4 and 5, which
// carry no tempo or articulation of their own.
#include <string_view>

// The opening phrase: played by the 1000 point bonus, the demonstration and
// the high score screen.
extern const std::string_view themeOpening;
// The answer that closes the first phrase on the home note.
extern const std::string_view themeAnswer;
// The middle strain, in the minor, ending on its dominant.
extern const std::string_view themeMiddle;
// The opening phrase again, carried higher.
extern const std::string_view themeReturn;
// The close, on long notes.
extern const std::string_view themeEnding;
