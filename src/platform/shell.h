#pragma once
// The command shell: the user's shell on a pseudo-terminal, shown in the text
// screen, until the user types EXIT. Switched off (MachineConfig::shellOff,
// --no-shell) no process starts: the line "The command shell is switched
// off." comes below the box, and EXIT returns as before.
namespace pc {

void runCommandShell();

}  // namespace pc
