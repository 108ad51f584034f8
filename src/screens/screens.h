#pragma once
// The title, the demonstration, the instructions and the quit and closing
// screens.
#include <string_view>

void playTitleSequence();
void runDemonstration();
// The opening without the show: nothing is drawn or played, and the state is
// left as the title and the demonstration leave it.
void skipTitleSequence();
void skipDemonstration();
void wipeScreen();
void showInstructions(std::string_view mode);
void confirmQuit();
