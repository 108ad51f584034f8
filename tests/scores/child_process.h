#pragma once
// A test body in a child process of its own (POSIX: fork), for cases that
// change the process's user or mount namespace.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace ending_test {

// Runs `body` in a child process (fresh from fork, so it may change its user
// or its mount namespace) and returns what the body returned, or a line
// starting "died" when it did not return.
inline std::string inChild(const std::function<std::string()>& body) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return "died: no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeEnds[0]);
        std::string report;
        try {
            report = body();
        } catch (const std::exception& e) {
            report = std::string("died: ") + e.what();
        } catch (...) {
            report = "died: an exception";
        }
        std::size_t at = 0;
        while (at < report.size()) {
            const ssize_t n = ::write(pipeEnds[1], report.data() + at, report.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) return "died: signal " + std::to_string(WTERMSIG(status));
    return report;
}

}  // namespace ending_test
