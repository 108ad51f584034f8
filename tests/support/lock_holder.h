#pragma once
// Another process holding the lock on a file with flock(1), as any user who
// may open the file can: held once the object is made, let go when it is
// destroyed (and with the process that made it, should that die first).
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace testsupport {

class LockHolder {
  public:
    explicit LockHolder(const std::string& path) {
        int said[2];
        if (::pipe(said) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // flock and the command it runs, which holds the lock too, go
            // together.
            ::setpgid(0, 0);
            ::dup2(said[1], 1);
            ::close(said[0]);
            ::close(said[1]);
            ::execlp("flock", "flock", "--exclusive", path.c_str(), "sh", "-c",
                     "echo held; exec sleep 300", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(said[1]);
        std::string line;
        char c;
        while (pid_ > 0 && ::read(said[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(said[0]);
        held_ = line == "held";
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    ~LockHolder() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

    // flock ran and took the lock.
    bool held() const { return held_; }

  private:
    pid_t pid_ = -1;
    bool held_ = false;
};

}  // namespace testsupport
