#pragma once
// The game's window on a test X server, as the window tests drive it: found
// by its title with xdotool, read back with xwd, looked at until a screen
// shows. A fixture keeps one of these beside its own set-up.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "files.h"
#include "process.h"
#include "window_shot.h"

namespace testsupport {

class XWindow {
  public:
    using Clock = std::chrono::steady_clock;

    std::optional<std::string> display;  // ":N", once the server runs
    std::string id;                      // the window, once found
    std::filesystem::path shotFile;      // where each shot is dumped
    shots::Shot last;                    // the last shot looked at

    // Runs an X client (xdotool ...) on the server; it must succeed.
    std::string x(const std::string& command) const {
        bool ok = false;
        std::string out = runCommand("DISPLAY=" + *display + " " + command + " 2>&1", &ok);
        EXPECT_TRUE(ok) << command << ": " << out;
        return out;
    }

    // The game's window, by its title; false after `limit`. `search` is more
    // of xdotool's search options (--onlyvisible where a program makes hidden
    // windows of the same name).
    bool find(Clock::duration limit, const std::string& search = "") {
        for (const auto end = Clock::now() + limit; id.empty() && Clock::now() < end;) {
            const std::string found = runCommand("DISPLAY=" + *display + " xdotool search " +
                                                 search + " --name '^MARLOVEX$' 2>/dev/null");
            id = found.substr(0, found.find('\n'));
            if (id.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return !id.empty();
    }

    // The window as it shows now; an empty shot while it cannot be read.
    shots::Shot shoot() const {
        bool ok = false;
        runCommand("DISPLAY=" + *display + " xwd -silent -id " + id + " -out '" +
                       shotFile.string() + "' 2>/dev/null",
                   &ok);
        if (!ok) return {};
        try {
            return shots::readXwd(readFile(shotFile));
        } catch (const std::runtime_error&) {
            return {};
        }
    }

    // Looks at the window until `seen` holds; false after `limit`, with the
    // last shot kept beside the others as WHAT.xwd.
    bool await(const std::function<bool(const shots::Shot&)>& seen, Clock::duration limit,
               const char* what) {
        const auto end = Clock::now() + limit;
        do {
            last = shoot();
            if (seen(last)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        } while (Clock::now() < end);
        ADD_FAILURE() << "never saw " << what;
        std::error_code kept;
        std::filesystem::copy_file(shotFile, shotFile.parent_path() / (std::string(what) + ".xwd"),
                                   std::filesystem::copy_options::overwrite_existing, kept);
        return false;
    }
};

}  // namespace testsupport
