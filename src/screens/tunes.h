#pragma once
// The theme tune, in five pieces of music macro language.
#include <string_view>

// The opening phrase: played by the 1000 point bonus, the demonstration and
// the high score screen.
extern const std::string_view themeOpening;
