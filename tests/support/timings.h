#pragma once
// Machine times of a headless game with seed 1 on the reference machine,
// which the scripted tests share. They follow from the cost model
// (platform/costs.h): a new model moves them, and every test that plays
// from start-up with them with it.
#include "host/host.h"

namespace testsupport {

// The opening show ends waiting for a key ("Hit Any Key to Continue...")
// at about 50.4 s; a key pressed at 55 s continues into the game.
constexpr int kOpeningKeyMs = 55000;
// The first level start, with its level box: about 5.3 s after that key.
constexpr double kFirstLevelStart = 61.0;

}  // namespace testsupport
