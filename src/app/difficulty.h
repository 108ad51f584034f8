#pragma once
// The named difficulties: each is the speed of the PC the game runs on,
// chosen with the pace study (tools/pace_study.cpp, the README's table).
// The rules of the game are the same on every one; only the PC is faster.
#include <span>
#include <string>
#include <string_view>

struct Difficulty {
    const char* name;
    int speedPercent;   // --speed it stands for (100 = the reference machine)
    const char* label;  // the desktop menu's action
};

// The default: the speed at which a practised player's games end, most
// within 20 minutes of play. A newcomer gets past level 1 here in about
// half its games at best (a careful beginner; the test pilot's beginner,
// slower still, in fewer): easy is the newcomer's PC.
inline constexpr int kNormalSpeed = 125;

std::span<const Difficulty> difficulties();

// nullptr when there is no difficulty of that name (or at that speed).
const Difficulty* difficultyNamed(std::string_view name);
const Difficulty* difficultyAt(int speedPercent);

// "easy, normal, hard, expert", for the messages.
std::string difficultyNames();

// What the window's title says of the PC: nothing at normal, the
// difficulty's name, or "speed N" for a speed that has none.
std::string difficultyNote(int speedPercent);

// The high score table's file name at a speed: scores.dat at normal, as the
// game always named it; scores-NAME.dat at another difficulty;
// scores-speedN.dat at a speed that has no name. Scores made on different
// PCs do not compare, so each keeps its own table.
std::string scoreFileName(int speedPercent);
