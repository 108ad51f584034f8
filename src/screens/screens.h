#pragma once
// The title, the demonstration, the instructions and the quit and closing
// screens.
#include <string_view>

void playTitleSequence();
void runDemonstration();
void wipeScreen();
void showInstructions(std::string_view mode);
void confirmQuit();
