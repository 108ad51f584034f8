#pragma once
// The command shell where no command interpreter is started (the browser has
// none; --no-shell switches it off): the screen stays as the game left it,
// one line says so, and a prompt reads lines until EXIT (in any case) returns
// to the game.
#include <string_view>

namespace pc {

// The prompt each line is read after.
inline constexpr std::string_view kLinePrompt = "> ";

// `message` is code page 437 bytes, shown once below the game's box.
void runLineShell(std::string_view message);

}  // namespace pc
