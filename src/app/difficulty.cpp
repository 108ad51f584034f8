#include "app/difficulty.h"

#include <array>

namespace {

// What each suits, from the pace study: easy, a newcomer clears level 1 in
// nearly every game; normal, see kNormalSpeed; hard, a practised player's
// game lasts about ten minutes or less; expert, a fast player's too.
constexpr std::array<Difficulty, 4> kDifficulties{{
    {"easy", 60, "Play on a slower PC (easy)"},
    {"normal", kNormalSpeed, "Play on the usual PC (normal)"},
    {"hard", 150, "Play on a harder PC (hard)"},
    {"expert", 200, "Play on the fastest PC (expert)"},
}};

}  // namespace

std::span<const Difficulty> difficulties() {
    return kDifficulties;
}

const Difficulty* difficultyNamed(std::string_view name) {
    for (const Difficulty& d : kDifficulties)
        if (name == d.name) return &d;
    return nullptr;
}

const Difficulty* difficultyAt(int speedPercent) {
    for (const Difficulty& d : kDifficulties)
        if (speedPercent == d.speedPercent) return &d;
    return nullptr;
}

std::string difficultyNames() {
    std::string names;
    for (const Difficulty& d : kDifficulties)
        names += (names.empty() ? "" : ", ") + std::string(d.name);
    return names;
}

std::string difficultyNote(int speedPercent) {
    if (speedPercent == kNormalSpeed) return {};
    if (const Difficulty* d = difficultyAt(speedPercent)) return d->name;
    return "speed " + std::to_string(speedPercent);
}

std::string scoreFileName(int speedPercent) {
    if (speedPercent == kNormalSpeed) return "scores.dat";
    if (const Difficulty* d = difficultyAt(speedPercent))
        return "scores-" + std::string(d->name) + ".dat";
    return "scores-speed" + std::to_string(speedPercent) + ".dat";
}
