#pragma once
// The user's shell as a child process on a terminal of 25 x 80: a
// pseudo-terminal on a POSIX system (shell_process_posix.cpp), a pseudo
// console or plain pipes on Windows (shell_process_windows.cpp).
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace pc {

class ShellProcess {
  public:
    // Starts the user's shell in the current directory, interactive, so that
    // EXIT in any case leaves it: on a POSIX system $SHELL (or /bin/sh when it
    // is unset, empty, not an absolute path to an executable file, or cannot
    // be started) with a start-up file of ours; on Windows %COMSPEC% (or the
    // system's cmd.exe), whose EXIT knows no case. `term` is the terminal type
    // the shell is told it runs in. A shell that cannot be started throws
    // pc::Error 7 when the system is out of memory or processes, 5 otherwise,
    // after saying why on stderr; nothing is left behind then.
    explicit ShellProcess(const std::string& term);
    // The terminal is hung up and the shell's whole session ends with it: on
    // a POSIX system the shell and every job it left running get SIGHUP and,
    // after a short grace, SIGKILL; on Windows every process of the shell's
    // job object is ended. The shell is reaped; every descriptor, handle and
    // start-up file goes.
    ~ShellProcess();
    ShellProcess(const ShellProcess&) = delete;
    ShellProcess& operator=(const ShellProcess&) = delete;

    // False once the shell has exited (it is reaped then).
    bool running();

    // Appends what the shell wrote and is waiting to be read, at most
    // `limit` bytes. Returns false when the terminal is hung up (nobody holds
    // it open any more) and nothing more will come.
    bool read(std::string& into, std::size_t limit);

    // After the shell has exited, once a pass: appends what it wrote before it
    // went, at most `limit` bytes, without waiting. Returns false once there
    // is no more to wait for: the terminal is hung up, it has been quiet for
    // kDrainQuiet, or kDrainTime or kDrainBytes are spent since the first
    // call. A job the shell left running may hold the terminal open and
    // write on for ever; what it writes later is not the shell's.
    bool drain(std::string& into, std::size_t limit);
    static constexpr std::chrono::milliseconds kDrainTime{250};
    static constexpr std::chrono::milliseconds kDrainQuiet{50};
    static constexpr std::size_t kDrainBytes = 1 << 18;

    // Sends bytes as typed input; what the terminal cannot take yet stays in
    // `bytes` for the next call.
    void write(std::string& bytes);

    // Waits at most `milliseconds` of real time for output.
    void waitForOutput(int milliseconds);

    // The shell's process id; -1 once it is reaped.
    long pid() const;
    // The shell actually started, and its start-up files (for the tests).
    const std::string& path() const;
    const std::vector<std::string>& startupFiles() const;

    // The system's side of it: descriptors or handles, the process, its
    // session or job.
    struct System;

  private:
    std::unique_ptr<System> system_;
    bool draining_ = false;
    std::chrono::steady_clock::time_point drainStart_, lastOutput_;
    std::size_t drained_ = 0;
};

}  // namespace pc
