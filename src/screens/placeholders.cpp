// Placeholder until the screens land; their owners delete this file.
#include "screens/screens.h"
#include "screens/tunes.h"

void playTitleSequence() {}
void runDemonstration() {}
void wipeScreen() {}
void showInstructions(std::string_view) {}
const std::string_view themeOpening = "T200MLO3CEG";
