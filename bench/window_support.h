#pragma once
// What the window benchmarks share: the CPU and the wake-ups of a process
// as /proc tells them, the environment the program runs in under Xvfb, a
// scratch directory.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace benchsupport {

namespace fs = std::filesystem;

// User and system time of a process (or of one of its threads) so far, in
// seconds.
inline double cpuSeconds(pid_t pid, pid_t thread = 0) {
    std::ifstream in("/proc/" + std::to_string(pid) +
                     (thread ? "/task/" + std::to_string(thread) : std::string()) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    if (stat.empty()) return 0;
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The times the process's main thread went to sleep of its own accord so
// far: each is a wake-up to come.
inline long mainThreadSleeps(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("voluntary_ctxt_switches:")) return std::stol(line.substr(24));
    return 0;
}

inline std::vector<std::string> gameEnvironment(const std::string& display, const fs::path& dir) {
    return {"DISPLAY=" + display,
            "SDL_VIDEODRIVER=x11",
            "SDL_AUDIODRIVER=disk",
            "SDL_DISKAUDIOFILE=" + (dir / "audio.raw").string(),
            "DBUS_SESSION_BUS_ADDRESS=disabled:",
            "ASAN_OPTIONS=detect_leaks=0"};
}

inline fs::path scratch(const char* name) {
    const fs::path dir = fs::temp_directory_path() / (name + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
}

}  // namespace benchsupport
