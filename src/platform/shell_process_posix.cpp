// The shell on a POSIX system: $SHELL on a pseudo-terminal, in a session of
// its own that ends with it.
#include "platform/shell_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/error.h"

extern char** environ;

namespace pc {

namespace {

// The shells we know how to teach EXIT. Every other shell is treated as a
// POSIX shell (ENV is the standard's start-up file of an interactive shell);
// one that ignores ENV (csh, tcsh) still leaves with its own `exit`.
enum class Kind { Posix, Bash, Zsh, Fish };

Kind kindOf(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (name == "bash" || name == "rbash") return Kind::Bash;
    if (name == "zsh") return Kind::Zsh;
    if (name == "fish") return Kind::Fish;
    return Kind::Posix;
}

// Every spelling of "exit" but the shell's own: EXIT, Exit, eXiT and the rest.
std::vector<std::string> exitSpellings() {
    std::vector<std::string> names;
    for (int mask = 1; mask < 16; ++mask) {
        std::string name = "exit";
        for (int i = 0; i < 4; ++i) {
            if (mask & (1 << i)) name[i] = static_cast<char>(name[i] - 'a' + 'A');
        }
        names.push_back(name);
    }
    return names;
}

std::string posixExitFunctions() {
    std::string out = "# EXIT, in any case, leaves the shell, as the game's message says.\n";
    for (const std::string& name : exitSpellings()) out += name + "() { exit \"$@\"; }\n";
    return out;
}

std::string fishExitFunctions() {
    std::string out;
    for (const std::string& name : exitSpellings()) {
        out += "function " + name + "; exit $argv; end; ";
    }
    return out;
}

std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// Restores a variable we replaced for the start-up to what the user had.
std::string restoreVariable(const char* name, const char* original) {
    std::string out;
    if (original != nullptr) {
        out += std::string(name) + "=" + shellQuote(original) + "; export " + name + "\n";
    } else {
        out += std::string("unset ") + name + "\n";
    }
    return out;
}

// An interactive POSIX shell reads the file named by ENV. Ours reads the
// user's own ENV file first (expanded as the shell would have expanded it)
// and hands ENV back to the user for the shells started from this one.
std::string posixStartup(const char* userEnv) {
    std::string out;
    if (userEnv != nullptr) {
        std::string expandable;
        for (char c : std::string(userEnv)) {
            if (c == '"' || c == '\\') expandable += '\\';
            expandable += c;
        }
        out += "__marlovex_env=\"" + expandable + "\"\n";
        out += "if [ -r \"$__marlovex_env\" ]; then . \"$__marlovex_env\"; fi\n";
        out += "unset __marlovex_env\n";
    }
    out += restoreVariable("ENV", userEnv);
    return out + posixExitFunctions();
}

// bash --rcfile reads this instead of ~/.bashrc.
std::string bashStartup() {
    return "if [ -f ~/.bashrc ]; then . ~/.bashrc; fi\n" + posixExitFunctions();
}

// zsh has no option naming a start-up file; it reads .zshenv and .zshrc from
// $ZDOTDIR. Ours point it back at the user's own (also when the user's
// .zshenv moves ZDOTDIR itself), then add EXIT.
std::string zshEnvStartup(const char* userZdotdir, const std::string& ours) {
    std::string out = restoreVariable("ZDOTDIR", userZdotdir);
    out += "if [ -f \"${ZDOTDIR:-$HOME}/.zshenv\" ]; then . \"${ZDOTDIR:-$HOME}/.zshenv\"; fi\n";
    out += "__marlovex_zdotdir_set=${ZDOTDIR+1}\n";
    out += "__marlovex_zdotdir=${ZDOTDIR-}\n";
    out += "ZDOTDIR=" + shellQuote(ours) + "\n";
    return out;
}

std::string zshRcStartup() {
    std::string out =
        "if [ -n \"$__marlovex_zdotdir_set\" ]; then ZDOTDIR=$__marlovex_zdotdir; "
        "else unset ZDOTDIR; fi\n";
    out += "unset __marlovex_zdotdir __marlovex_zdotdir_set\n";
    out += "if [ -f \"${ZDOTDIR:-$HOME}/.zshrc\" ]; then . \"${ZDOTDIR:-$HOME}/.zshrc\"; fi\n";
    return out + posixExitFunctions();
}

// $TMPDIR when it is a usable directory whose name needs no quoting (ENV is
// expanded by the shell), else /tmp.
std::string temporaryDirectory() {
    const char* dir = std::getenv("TMPDIR");
    if (dir == nullptr || dir[0] != '/') return "/tmp";
    for (const char* c = dir; *c != '\0'; ++c) {
        bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                     (*c >= '0' && *c <= '9') || std::strchr("/._+-,", *c) != nullptr;
        if (!plain) return "/tmp";
    }
    struct stat st;
    if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode) || access(dir, W_OK | X_OK) != 0) {
        return "/tmp";
    }
    return dir;
}

std::string errnoText(int e) {
    return std::strerror(e);
}

[[noreturn]] void fail(int e, const std::string& reason) {
    std::fprintf(stderr, "marlovex: cannot start the command shell: %s\n", reason.c_str());
    raiseError(e == ENOMEM || e == EAGAIN ? 7 : 5, reason);
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The shell named by $SHELL when that is an absolute path to an executable
// file; else the standard one. A bare or relative name would be looked up
// from wherever the game was started, where anybody may have left a
// program of that name.
std::string wantedShell() {
    const char* shell = std::getenv("SHELL");
    if (shell == nullptr || shell[0] == '\0') return "/bin/sh";
    struct stat st;
    if (shell[0] == '/' && stat(shell, &st) == 0 && S_ISREG(st.st_mode) && access(shell, X_OK) == 0)
        return shell;
    std::fprintf(
        stderr,
        "marlovex: SHELL=%s is not an absolute path to an executable file; starting /bin/sh\n",
        shell);
    return "/bin/sh";
}

// The processes of a session: every one whose session id is `sid` and that
// has not ended (a zombie is gone but for its parent's wait).
std::vector<pid_t> sessionMembers(pid_t sid) {
    std::vector<pid_t> members;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return members;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char text[512];
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        close(fd);
        if (n <= 0) continue;
        text[n] = '\0';
        // "pid (name) state ppid pgrp session ...": the name may hold
        // anything, so the fields are counted from its last ')'.
        const char* after = std::strrchr(text, ')');
        char state = 0;
        long ppid = 0, pgrp = 0, session = 0;
        if (after == nullptr ||
            std::sscanf(after + 1, " %c %ld %ld %ld", &state, &ppid, &pgrp, &session) != 4)
            continue;
        if (session == sid && state != 'Z' && state != 'X')
            members.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return members;
}

// Sends the signal to every process of the session; true when there was one.
bool signalSession(pid_t sid, int signal) {
    const std::vector<pid_t> members = sessionMembers(sid);
    for (pid_t pid : members) {
        kill(pid, signal);
        // A stopped job hears its hang-up only once it goes on, as the
        // kernel does it for an orphaned process group.
        if (signal == SIGHUP) kill(pid, SIGCONT);
    }
    return !members.empty();
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// In the child between fork and exec only async-signal-safe calls are made
// (the game may have other threads, an audio thread for one).
[[noreturn]] void execShell(const char* path, char** argv, char** envp, int report, int maxFd) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) sigaction(s, &action, nullptr);
    // None of the game's descriptors goes on into the shell.
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3; fd < maxFd; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    execve(path, argv, envp);
    int e = errno;
    ssize_t ignored = ::write(report, &e, sizeof e);
    (void)ignored;
    _exit(127);
}

}  // namespace

struct ShellProcess::System {
    ~System();
    int start(const std::string& path, const std::string& term, std::string& reason);
    void removeFiles();
    void endSession();
    void reap();

    int master = -1;
    pid_t pid = -1;
    pid_t session = -1;
    std::string path;
    std::vector<std::string> files;  // removed in reverse order; a trailing '/' is a directory
};

ShellProcess::ShellProcess(const std::string& term) : system_(std::make_unique<System>()) {
    std::string wanted = wantedShell();
    std::string reason;
    int e = system_->start(wanted, term, reason);
    if (e != 0 && wanted != "/bin/sh") {
        // The player wants a shell more than an error: the standard one
        // stands in for a $SHELL that cannot run.
        std::fprintf(stderr, "marlovex: %s; starting /bin/sh instead\n", reason.c_str());
        e = system_->start("/bin/sh", term, reason);
    }
    if (e != 0) fail(e, reason);
}

int ShellProcess::System::start(const std::string& shellPath, const std::string& term,
                                std::string& reason) {
    removeFiles();
    Kind kind = kindOf(shellPath);
    std::string directory = temporaryDirectory();

    auto makeFile = [&](std::string name, const std::string& text) {
        int fd;
        if (name.empty()) {
            name = directory + "/marlovex-shell-XXXXXX";
            fd = mkostemp(name.data(), O_CLOEXEC);
        } else {
            fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        }
        if (fd < 0) {
            int e = errno;
            fail(e, "cannot create the start-up file in " + directory + ": " + errnoText(e));
        }
        files.push_back(name);
        bool written = writeAll(fd, text);
        int e = errno;
        close(fd);
        if (!written) fail(e, "cannot write the start-up file " + name + ": " + errnoText(e));
        return name;
    };

    std::vector<std::string> args = {shellPath.substr(shellPath.find_last_of('/') + 1)};
    std::vector<std::string> replaced = {"TERM", "COLUMNS", "LINES", "COLORTERM"};
    std::vector<std::string> added = {"TERM=" + term};
    switch (kind) {
        case Kind::Bash:
            args.push_back("--rcfile");
            args.push_back(makeFile({}, bashStartup()));
            break;
        case Kind::Posix:
            replaced.push_back("ENV");
            added.push_back("ENV=" + makeFile({}, posixStartup(std::getenv("ENV"))));
            break;
        case Kind::Zsh: {
            std::string dir = directory + "/marlovex-shell-XXXXXX";
            if (mkdtemp(dir.data()) == nullptr) {
                int e = errno;
                fail(e,
                     "cannot create the start-up directory in " + directory + ": " + errnoText(e));
            }
            files.push_back(dir + "/");
            makeFile(dir + "/.zshenv", zshEnvStartup(std::getenv("ZDOTDIR"), dir));
            makeFile(dir + "/.zshrc", zshRcStartup());
            replaced.push_back("ZDOTDIR");
            added.push_back("ZDOTDIR=" + dir);
            break;
        }
        case Kind::Fish:
            args.push_back("--init-command");
            args.push_back(fishExitFunctions());
            break;
    }

    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        if (std::find(replaced.begin(), replaced.end(), name) == replaced.end()) {
            env.push_back(entry);
        }
    }
    env.insert(env.end(), added.begin(), added.end());
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);
    rlimit open{};
    getrlimit(RLIMIT_NOFILE, &open);
    int maxFd = open.rlim_cur == RLIM_INFINITY
                    ? 65536
                    : static_cast<int>(std::min<rlim_t>(open.rlim_cur, 65536));

    // The child tells through this pipe why its exec failed; a pipe closed
    // with nothing in it means the shell runs.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        int e = errno;
        fail(e, "cannot make a pipe: " + errnoText(e));
    }
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int child = -1;
    pid_t shellPid = forkpty(&child, nullptr, nullptr, &size);
    if (shellPid < 0) {
        int e = errno;
        close(report[0]);
        close(report[1]);
        fail(e, "cannot open a pseudo-terminal: " + errnoText(e));
    }
    if (shellPid == 0) execShell(shellPath.c_str(), argv.data(), envp.data(), report[1], maxFd);

    close(report[1]);
    int execError = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &execError, sizeof execError);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n == static_cast<ssize_t>(sizeof execError)) {
        close(child);
        while (waitpid(shellPid, nullptr, 0) < 0 && errno == EINTR) {
        }
        removeFiles();
        reason = "cannot run " + shellPath + ": " + errnoText(execError);
        return execError;
    }
    fcntl(child, F_SETFD, FD_CLOEXEC);
    fcntl(child, F_SETFL, fcntl(child, F_GETFL) | O_NONBLOCK);
    master = child;
    pid = shellPid;
    session = shellPid;  // forkpty made the shell the leader of a new session
    path = shellPath;
    return 0;
}

// As a terminal closing would: the terminal is hung up, and the shell and
// every job it left (a job has a process group of its own but stays in the
// shell's session) gets SIGHUP; what is still there after a short grace
// gets SIGKILL. A process that made a session of its own (a daemon) has
// left the terminal and is not ours to end.
ShellProcess::System::~System() {
    if (master >= 0) close(master);
    endSession();
    removeFiles();
}

ShellProcess::~ShellProcess() = default;

void ShellProcess::System::endSession() {
    if (session <= 1 || session == getsid(0)) return;
    constexpr int kGraceMilliseconds = 200;
    constexpr int kLookEveryMilliseconds = 5;
    if (pid > 0) kill(pid, SIGHUP);
    bool left = signalSession(session, SIGHUP);
    for (int waited = 0; left && waited < kGraceMilliseconds; waited += kLookEveryMilliseconds) {
        reap();
        poll(nullptr, 0, kLookEveryMilliseconds);
        left = !sessionMembers(session).empty();
    }
    // A job may fork while it is killed: a few rounds take its children too.
    for (int round = 0; left && round < 20; ++round) {
        signalSession(session, SIGKILL);
        reap();
        poll(nullptr, 0, 1);
        left = !sessionMembers(session).empty();
    }
    if (pid > 0) {
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
    }
    session = -1;
}

void ShellProcess::System::reap() {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == pid) pid = -1;
}

void ShellProcess::System::removeFiles() {
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
        if (!file->empty() && file->back() == '/') {
            rmdir(file->c_str());
        } else {
            unlink(file->c_str());
        }
    }
    files.clear();
}

bool ShellProcess::running() {
    System& s = *system_;
    if (s.pid <= 0) return false;
    pid_t r = waitpid(s.pid, nullptr, WNOHANG);
    if (r == s.pid || (r < 0 && errno == ECHILD)) {
        s.pid = -1;
        return false;
    }
    return true;
}

bool ShellProcess::read(std::string& into, std::size_t limit) {
    const int master = system_->master;
    char buffer[4096];
    std::size_t taken = 0;
    while (taken < limit) {
        ssize_t n = ::read(master, buffer, std::min(sizeof buffer, limit - taken));
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            taken += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return true;
        } else {
            return false;  // EIO: the last holder of the terminal closed it
        }
    }
    return true;
}

void ShellProcess::write(std::string& bytes) {
    const int master = system_->master;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            break;
        } else {
            done = bytes.size();  // nobody reads the terminal any more
        }
    }
    bytes.erase(0, done);
}

void ShellProcess::waitForOutput(int milliseconds) {
    pollfd p{system_->master, POLLIN, 0};
    poll(&p, 1, milliseconds);
}

long ShellProcess::pid() const {
    return system_->pid;
}

const std::string& ShellProcess::path() const {
    return system_->path;
}

const std::vector<std::string>& ShellProcess::startupFiles() const {
    return system_->files;
}

}  // namespace pc
