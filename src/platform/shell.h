#pragma once
// The command shell: the user's shell on a pseudo-terminal, shown in the text
// screen, until the user types EXIT.
namespace pc {

void runCommandShell();

}  // namespace pc
