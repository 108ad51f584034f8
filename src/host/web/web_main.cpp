// The program in the page: the page's parameters arrive as command-line
// options (web_page.js makes them), the web host is chosen, and the game runs
// on it. The score table lives in the browser's storage, mounted by the page
// as the current directory.
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/difficulty.h"
#include "app/options.h"
#include "app/run_game.h"
#include "host/script.h"
#include "host/web/web_host.h"
#include "platform/error.h"
#include "platform/machine.h"
#include "scores/score_file.h"

// clang-format off
EM_JS(double, web_seconds_of_day, (), {
    var d = new Date();
    return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds();
});
EM_JS(double, web_pace, (), {
    return Module.web.pace;
});
EM_JS(char*, web_save_directory, (), {
    return allocateUTF8(Module.web.saveDirectory);
});
EM_JS(void, web_program_ended, (int status), {
    Module.web.programEnded(status);
});
EM_JS(void, web_fail, (const char* message), {
    Module.web.fail(UTF8ToString(message));
});
// The table in the browser's storage is shared by every tab of the page:
// under the storage's lock, the stored table is brought into the score
// directory before the game reads it again, and the table the game wrote is
// stored before the lock is let go.
EM_JS(void, web_take_scores, (const char* name), {
    var table = UTF8ToString(name);
    Asyncify.handleSleep(function(wakeUp) { Module.web.takeScores(table, wakeUp); });
});
EM_JS(void, web_give_scores, (const char* name), {
    Module.web.giveScores(UTF8ToString(name));
});
// clang-format on

namespace {

// What a page can ask for. The rest of the program's options choose or set up
// a window, or write files a page cannot reach.
void refuseDesktopOptions(const Options& o) {
    auto refuse = [](bool given, const char* name) {
        if (given) throw OptionError(std::string(name) + " is not for the browser");
    };
    refuse(o.headless, "--headless");
    refuse(!o.record.empty(), "--record");
    refuse(!o.snapshots.empty(), "--snapshot (the browser takes the screenshots)");
    refuse(!o.audioOut.empty(), "--audio-out");
    refuse(o.scale != 0, "--scale");
    refuse(o.fullscreen, "--fullscreen (the page's button and F11)");
    refuse(o.integerScaling, "--integer-scaling");
}

int fail(const std::string& message) {
    std::fprintf(stderr, "marlovex: %s\n", message.c_str());
    web_fail(message.c_str());
    web_program_ended(2);
    return 2;
}

}  // namespace

// The number the game's error screen would show at the end for a table of
// these bytes, or 0 when the game reads it: the page's start card tells the
// player before he plays.
extern "C" EMSCRIPTEN_KEEPALIVE int web_score_table_error(const char* bytes, int length) {
    if (length < 0 || static_cast<std::size_t>(length) > kScoreFileLimit) return 75;
    try {
        parseScoreRecords(std::string_view(bytes, static_cast<std::size_t>(length)));
    } catch (const pc::Error& e) {
        return e.number;
    }
    return 0;
}

int main(int argc, char** argv) {
    // The page's files are made as a login shell's would be: readable by
    // all, writable by their owner (Emscripten's process starts with a mask
    // that leaves new files no permissions at all).
    ::umask(022);
    char* save = web_save_directory();
    if (save != nullptr && *save != '\0' && ::chdir(save) != 0)
        std::fprintf(stderr, "marlovex: cannot keep scores in %s\n", save);
    std::free(save);

    Options options;
    pc::MachineConfig config;
    std::vector<host::KeyEvent> script;
    try {
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
        refuseDesktopOptions(options);
        std::string scriptText;
        if (!options.script.empty()) script = host::loadScript(options.script, &scriptText);
        config = machineConfigFor(options, web_seconds_of_day(), scriptText);
        // Each difficulty's table, in the page's storage beside the others.
        config.scoreFile.path = scoreFileName(options.speedPercent);
        const std::string table = config.scoreFile.path;
        config.scoreFile.takeShared = [table] { web_take_scores(table.c_str()); };
        config.scoreFile.giveShared = [table] { web_give_scores(table.c_str()); };
    } catch (const std::runtime_error& e) {  // OptionError, ScriptError, a record's model
        return fail(e.what());
    }

    host::WebOptions web;
    web.pace = web_pace();
    web.mute = options.mute;
    web.pauseOnFocusLoss = !options.noPauseOnFocusLoss;
    web.keys = options.keyMap;
    std::unique_ptr<host::Host> inner = host::makeWebHost(web);
    const int status = runGame(*inner, options, std::move(script), config);
    web_program_ended(status);
    return status;
}
