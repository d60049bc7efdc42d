#pragma once
// Other runs, for the tests of work folders: the number of a process that
// has ended, and a child process that holds a run folder (and so its lock)
// as a live run of another process does.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "util/run_folder.h"

namespace quarn::test {

// The number of a process that has ended (free, for now, for reuse).
inline pid_t ended_pid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
  return pid;
}

// A child process that makes a run folder in `area`, puts an empty file
// `marker` in it when asked, and holds it until the object goes or kill().
class ChildRun {
 public:
  explicit ChildRun(const util::WorkArea& area, const std::string& marker = {}) {
    int up[2], down[2];
    if (::pipe2(up, O_CLOEXEC) != 0 || ::pipe2(down, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(up[0]);
      ::close(down[1]);
      try {
        util::RunFolder run(area);
        const std::string path = run.path().string();
        if (!marker.empty()) {
          const int fd = ::open((path + "/" + marker).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
          if (fd < 0) ::_exit(3);
          ::close(fd);
        }
        if (::write(up[1], path.data(), path.size()) != static_cast<ssize_t>(path.size())) ::_exit(3);
        ::close(up[1]);
        char c;
        while (::read(down[0], &c, 1) < 0 && errno == EINTR) {}
        ::_exit(0);
      } catch (...) {
        ::_exit(2);
      }
    }
    ::close(up[1]);
    ::close(down[0]);
    down_ = down[1];
    std::string path;
    char buf[4096];
    pollfd p{up[0], POLLIN, 0};
    // Its path, then the end of the pipe; a deadline only a hang meets.
    while (::poll(&p, 1, 600'000) > 0) {
      const ssize_t n = ::read(up[0], buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      path.append(buf, static_cast<std::size_t>(n));
    }
    ::close(up[0]);
    path_ = path;
  }
  ~ChildRun() {
    if (down_ >= 0) ::close(down_);  // its read returns: it ends
    if (pid_ > 0)
      while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
  }
  ChildRun(const ChildRun&) = delete;
  ChildRun& operator=(const ChildRun&) = delete;

  const std::filesystem::path& path() const { return path_; }
  pid_t pid() const { return pid_; }
  // SIGKILL: the run ends with no word of its own.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int down_ = -1;
  std::filesystem::path path_;
};

}  // namespace quarn::test
