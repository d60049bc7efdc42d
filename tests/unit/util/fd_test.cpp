// The descriptor layer: reads and writes that go on after a short transfer or
// an interrupting signal, the lock that waits or not, and a new file that is
// made only where nothing stands.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "file_facts.h"
#include "support/poll.h"
#include "support/run_cli.h"
#include "support/scoped_umask.h"
#include "util/fd.h"

namespace quarn::util {
namespace {

namespace fs = std::filesystem;
using test::error_text;
using test::eventually;
using test::names_in;
using test::octal;
using test::slurp;
using test::TempDir;

std::atomic<int> g_caught{0};
void on_usr1(int) { g_caught.fetch_add(1); }

// SIGUSR1 handled without SA_RESTART for the scope: a blocked system call it
// reaches returns EINTR.
class Interrupting {
 public:
  Interrupting() {
    g_caught = 0;
    struct sigaction sa {};
    sa.sa_handler = on_usr1;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGUSR1, &sa, &old_);
  }
  ~Interrupting() { ::sigaction(SIGUSR1, &old_, nullptr); }

 private:
  struct sigaction old_ {};
};

// The system call the thread `tid` of this process waits in, or -1.
long waiting_in(pid_t tid) {
  std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long nr = -1;
  f >> nr;
  return f ? nr : -1;
}

// Whether this system shows the call a thread waits in.
bool sees_waits() {
  std::ifstream f("/proc/self/task/" + std::to_string(::syscall(SYS_gettid)) + "/syscall");
  std::string first;
  return static_cast<bool>(f >> first);
}

// Runs `call` on a thread, interrupts it once it waits in the system call
// `nr`, then waits until it waits there again (or has returned, which the
// caller's checks then judge); then `release` lets the call finish, given
// the wait for it to wait there again (or to have returned).
template <class Call, class Release>
void interrupt_while_waiting(long nr, Call call, Release release) {
  Interrupting handler;
  std::atomic<pid_t> tid{0};
  std::atomic<bool> done{false};
  std::thread t([&] {
    tid = static_cast<pid_t>(::syscall(SYS_gettid));
    call();
    done = true;
  });
  const bool waited = eventually([&] { return done || (tid != 0 && waiting_in(tid) == nr); });
  EXPECT_TRUE(waited && !done) << "never waited in system call " << nr;
  // Sent again until it lands: a signal sent just before the call began is
  // no interruption.
  EXPECT_TRUE(waited && eventually([&] {
                if (g_caught == 0) ::pthread_kill(t.native_handle(), SIGUSR1);
                return done || (g_caught > 0 && waiting_in(tid) == nr);
              }));
  EXPECT_GT(g_caught.load(), 0);
  release([&] { return eventually([&] { return done || waiting_in(tid) == nr; }); });
  t.join();
}

TEST(Fd, AReadGoesOnAfterAnInterruptAndAShortPiece) {
  if (!sees_waits()) GTEST_SKIP() << "no /proc/self/task/*/syscall";
  int p[2];
  ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
  char buf[8];
  ReadCount got = 0;
  interrupt_while_waiting(
      SYS_read, [&] { got = read_full(p[0], buf, sizeof buf); },
      [&](auto waits_again) {
        // A short piece first, taken before the rest comes: the read goes on.
        ASSERT_EQ(write_all(p[1], "abc"), 0);
        int left = -1;
        EXPECT_TRUE(eventually([&] { return ::ioctl(p[0], FIONREAD, &left) == 0 && left == 0; }));
        EXPECT_TRUE(waits_again());
        ASSERT_EQ(write_all(p[1], "defgh"), 0);
      });
  ASSERT_TRUE(got.has_value()) << "errno " << got.error();
  EXPECT_EQ(*got, 8u);
  EXPECT_EQ(std::string(buf, 8), "abcdefgh");

  // At the end the count is short, and a read of what is there is one read.
  ASSERT_EQ(write_all(p[1], "xy"), 0);
  ::close(p[1]);
  using Count = ReadCount;
  EXPECT_EQ(read_full(p[0], buf, sizeof buf), Count(2));
  EXPECT_EQ(read_some(p[0], buf, sizeof buf), Count(0));
  ::close(p[0]);

  ASSERT_EQ(::pipe2(p, O_CLOEXEC | O_NONBLOCK), 0);
  EXPECT_EQ(read_some(p[0], buf, sizeof buf), Count::failed(EAGAIN));
  ASSERT_EQ(write_all(p[1], "abcdefghij"), 0);
  EXPECT_EQ(read_some(p[0], buf, 4), Count(4));
  ::close(p[0]);
  ::close(p[1]);
}

TEST(Fd, ALockThatWaitsGoesOnAfterAnInterruptAndOneThatDoesNotSaysHeld) {
  if (!sees_waits()) GTEST_SKIP() << "no /proc/self/task/*/syscall";
  TempDir t;
  const auto file = t.write("f", "");
  const int holder = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  const int other = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_GE(other, 0);
  ASSERT_EQ(lock_exclusive(holder, LockWait::No), 0);
  EXPECT_EQ(lock_exclusive(other, LockWait::No), EWOULDBLOCK);

  int got = -1;
  interrupt_while_waiting(
      SYS_flock, [&] { got = lock_exclusive(other, LockWait::Yes); }, [&](auto) { ::close(holder); });
  EXPECT_EQ(got, 0);
  // Held now by `other`: a third open of the file finds it taken.
  const int third = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(lock_exclusive(third, LockWait::No), EWOULDBLOCK);
  ::close(other);
  EXPECT_EQ(lock_exclusive(third, LockWait::No), 0);
  ::close(third);
}

// Only where nothing stands, whatever stands there: a file, a folder, a link
// (a dangling one too, whose target is never made).
TEST(Fd, ANewFileIsMadeOnlyWhereNothingStands) {
  test::ScopedUmask mask(027);
  TempDir t;
  t.write("file", "kept");
  fs::create_directory(t.path() / "folder");
  fs::create_symlink("file", t.path() / "link");
  fs::create_symlink("nowhere", t.path() / "dangling");
  for (const char* name : {"file", "folder", "link", "dangling"}) {
    errno = 0;
    EXPECT_EQ(create_new_file(t.path() / name, 0666), -1) << name;
    EXPECT_EQ(errno, EEXIST) << name;
  }
  EXPECT_EQ(slurp(t.path() / "file"), "kept");
  EXPECT_EQ(error_text([&] { write_new_file(t.path() / "dangling", "x"); }),
            "写临时文件失败：" + (t.path() / "dangling").string() + ": File exists");
  EXPECT_EQ(names_in(t.path()), (std::set<std::string>{"dangling", "file", "folder", "link"}));

  const int fd = create_new_file(t.path() / "new", 0666, O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write_all(fd, "ab"), 0);
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  ASSERT_EQ(write_all(fd, "c"), 0);  // appended, as a journal's records are
  ::close(fd);
  EXPECT_EQ(slurp(t.path() / "new"), "abc");
  EXPECT_EQ(octal(test::mode_of(t.path() / "new")), "0640");

  write_new_file(t.path() / "made", "whole", 0600);
  EXPECT_EQ(slurp(t.path() / "made"), "whole");
  EXPECT_EQ(octal(test::mode_of(t.path() / "made")), "0600");
}

}  // namespace
}  // namespace quarn::util
