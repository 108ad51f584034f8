#pragma once
// Errors of the period PC, by their numbers (5 = "Illegal function call",
// 53 = "File not found", ...). A failing platform operation throws pc::Error;
// the game's error handler, once installed, catches it.
#include <cstdint>
#include <exception>
#include <string>

namespace pc {

struct Error : std::exception {
    explicit Error(int n, std::string detail = {})
        : number(static_cast<std::int16_t>(n)), detail(std::move(detail)) {}
    std::int16_t number;
    std::string detail;  // what the system said, for stderr; never shown by the game
    const char* what() const noexcept override;
};

// The system's name for an error number ("Illegal function call" for 5).
const char* errorMessage(int number);

[[noreturn]] void raiseError(int number, std::string detail = {});

// Ends the program with this exit status. Thrown as ProgramEnd and caught by
// main(), which shuts the host down and leaves the last screen on display.
struct ProgramEnd {
    int status = 0;
};
[[noreturn]] void endProgram(int status);

}  // namespace pc
