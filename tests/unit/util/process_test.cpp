#include "util/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <fstream>
#include <string>

#include "support/poll.h"
#include "support/procfs.h"
#include "util/error.h"
#include "util/signals.h"

namespace quarn::util {
namespace {

using test::process_ended;

TEST(Process, CapturesOutputErrorAndStatus) {
  SpawnOptions o;
  o.argv = {"sh", "-c", "printf out; printf err >&2; exit 3"};
  auto r = run_process(o);
  EXPECT_EQ(r.out, "out");
  EXPECT_EQ(r.err, "err");
  EXPECT_EQ(r.status, 3);
  EXPECT_FALSE(r.signaled);
}

TEST(Process, FeedsStandardInputLargerThanAPipe) {
  SpawnOptions o;
  o.argv = {"wc", "-c"};
  o.stdin_data = std::string(1 << 20, 'x');
  auto r = run_process(o);
  EXPECT_EQ(std::stoul(r.out), 1u << 20);
}

TEST(Process, ArgumentsAreNeverReadByAShell) {
  SpawnOptions o;
  o.argv = {"printf", "%s", "a b; echo injected $(id)"};
  auto r = run_process(o);
  EXPECT_EQ(r.out, "a b; echo injected $(id)");
}

TEST(Process, UncapturedStreamsCanGoToDevNull) {
  SpawnOptions o;
  o.argv = {"sh", "-c", "exec 3>&1; readlink /proc/self/fd/3 >&2"};
  o.capture_stdout = false;
  o.stdout_null = true;
  auto r = run_process(o);
  EXPECT_EQ(r.err, "/dev/null\n");
}

TEST(Process, MissingProgramIsAnError) {
  SpawnOptions o;
  o.argv = {"quarn-no-such-program-here"};
  EXPECT_THROW(run_process(o), Error);
}

TEST(Process, SignalIsReported) {
  SpawnOptions o;
  o.argv = {"sh", "-c", "kill -TERM $$"};
  auto r = run_process(o);
  EXPECT_TRUE(r.signaled);
  EXPECT_EQ(r.status, 128 + 15);
}

// Ctrl-C reaches the whole foreground group: a child sharing our terminal
// decides what it means, and we end only after it, with its status.
TEST(Process, WaitThroughInterruptsLeavesThemToTheChild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    SpawnOptions o;
    o.wait_through_interrupts = true;
    o.stdin_null = true;
    o.argv = {"sh", "-c", "kill -INT $PPID; kill -QUIT $PPID; printf survived"};
    auto first = run_process(o);
    // The child still gets the default action for SIGINT.
    o.argv = {"sh", "-c", "kill -INT $$"};
    auto second = run_process(o);
    std::exit(first.ok() && first.out == "survived" && second.signaled && second.status == 128 + SIGINT ? 0 : 3);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
  // Our own disposition is back once the child has ended.
  struct sigaction now {};
  ::sigaction(SIGINT, nullptr, &now);
  EXPECT_NE(now.sa_handler, SIG_IGN);
}

struct TermCase {
  const char* name;
  int sig;
  int how;  // 0: captured, 1: uncaptured, 2: run_inherited
};

class ProcessTerm : public testing::TestWithParam<TermCase> {};

// A termination signal sent to this process alone must not leave the child
// it waits for running on its own; we still end by that signal.
TEST_P(ProcessTerm, SignalToParentReachesTheChild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto& c = GetParam();
  // Named before the death test re-runs this binary, and the same there.
  static const std::string run_tag = std::to_string(::getpid());
  const char* inherited = std::getenv("QUARN_TEST_TERM_TAG");
  const std::string tag = inherited ? inherited : run_tag;
  ::setenv("QUARN_TEST_TERM_TAG", tag.c_str(), 1);
  const std::string pid_file = testing::TempDir() + "quarn-term-" + tag + "-" + c.name;
  if (!inherited) ::unlink(pid_file.c_str());
  // The child records itself, then signals its parent, then lingers.
  const std::string script = "echo $$ > '" + pid_file + "'; kill -" + std::to_string(c.sig) + " $PPID; exec sleep 600";
  auto wait_for_child = [&] {
    // The death test's own report pipe must not be held open by a lingering child.
    for (int fd = 3; fd < 1024; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    if (c.how == 2) {
      run_inherited({"sh", "-c", script});
    } else {
      SpawnOptions o;
      o.argv = {"sh", "-c", script};
      o.stdin_null = true;
      o.capture_stdout = o.capture_stderr = c.how == 0;
      run_process(o);
    }
    std::exit(0);
  };
  EXPECT_EXIT(wait_for_child(), testing::KilledBySignal(c.sig), "");
  pid_t child = 0;
  {
    std::ifstream in(pid_file);
    in >> child;
  }
  ::unlink(pid_file.c_str());
  ASSERT_GT(child, 0) << "the child never recorded its pid in " << pid_file;
  const bool ended = test::eventually([&] { return process_ended(child); });
  if (!ended) ::kill(child, SIGKILL);
  EXPECT_TRUE(ended) << "child " << child << " outlived its parent";
}

INSTANTIATE_TEST_SUITE_P(Signals, ProcessTerm,
                         testing::Values(TermCase{"term_captured", SIGTERM, 0}, TermCase{"term_uncaptured", SIGTERM, 1},
                                         TermCase{"term_inherited", SIGTERM, 2}, TermCase{"hup_captured", SIGHUP, 0},
                                         TermCase{"hup_inherited", SIGHUP, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- signals this program passes on or hands back to children -------------

struct InterruptCase {
  const char* name;
  int sig;
  bool ignored_at_start;
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class EndLikeChild : public testing::TestWithParam<InterruptCase> {};

// Ended by the signal when it would have ended us, without a core file even
// where cores are written; back to the caller (who exits 1) when the signal
// was ignored from the start.
TEST_P(EndLikeChild, RaisesTheSignalUnderOurDisposition) {
  const auto& c = GetParam();
  const std::string dir = testing::TempDir() + "quarn-endlike-" + std::to_string(::getpid()) + "-" + c.name;
  std::filesystem::create_directories(dir);
  struct rlimit core {};
  ::getrlimit(RLIMIT_CORE, &core);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Cores written where this child runs, as far as the hard limit lets.
    core.rlim_cur = core.rlim_max;
    ::setrlimit(RLIMIT_CORE, &core);
    if (::chdir(dir.c_str()) != 0) ::_exit(20);
    ::signal(c.sig, c.ignored_at_start ? SIG_IGN : SIG_DFL);
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, nullptr);  // held back in the caller's thread: still delivered
    end_like_interrupted_child(c.sig);
    ::_exit(7);
  }
  int st = 0;
  ASSERT_EQ(::waitpid(pid, &st, 0), pid);
  if (c.ignored_at_start) {
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 7) << st;
  } else {
    ASSERT_TRUE(WIFSIGNALED(st)) << st;
    EXPECT_EQ(WTERMSIG(st), c.sig);
    EXPECT_FALSE(WCOREDUMP(st)) << "a core file of this program was written";
  }
  std::error_code ec;
  EXPECT_TRUE(std::filesystem::is_empty(dir, ec)) << dir;
  std::filesystem::remove_all(dir, ec);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndLikeChild,
                         testing::Values(InterruptCase{"int", SIGINT, false}, InterruptCase{"quit", SIGQUIT, false},
                                         InterruptCase{"int_ignored", SIGINT, true},
                                         InterruptCase{"quit_ignored", SIGQUIT, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The bit of `sig` in a "SigIgn:"/"SigBlk:" mask line of /proc/<pid>/status.
bool status_bit(const std::string& status, const std::string& field, int sig) {
  auto at = status.find(field + ":");
  if (at == std::string::npos) return false;
  unsigned long long mask = std::stoull(status.substr(at + field.size() + 1), nullptr, 16);
  return (mask >> (sig - 1)) & 1;
}

class FileSizeSignal : public testing::TestWithParam<bool> {};

// Past the limit a write of ours fails with EFBIG; a child starts with the
// signal as we found it (its default unless ignored), and unblocked.
TEST_P(FileSizeSignal, OursFailsChildrenGetItAsFound) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const bool ignored_at_start = GetParam();
  const std::string file =
      testing::TempDir() + "quarn-xfsz-" + std::to_string(::getpid()) + (ignored_at_start ? "-ign" : "-dfl");
  auto body = [&] {
    ::signal(SIGXFSZ, ignored_at_start ? SIG_IGN : SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGXFSZ);
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
    ignore_file_size_signal();
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    struct rlimit small {
      4096, RLIM_INFINITY
    };
    ::setrlimit(RLIMIT_FSIZE, &small);
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string block(8192, 'x');
    ssize_t first = ::write(fd, block.data(), block.size());
    errno = 0;
    ssize_t second = ::write(fd, block.data(), block.size());
    int err = errno;
    ::close(fd);
    ::unlink(file.c_str());
    if (first != 4096 || second != -1 || err != EFBIG) std::exit(10);
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
    SpawnOptions o;
    o.argv = {"cat", "/proc/self/status"};
    o.stdin_null = true;
    auto r = run_process(o);
    if (status_bit(r.out, "SigBlk", SIGXFSZ)) std::exit(11);
    std::exit(status_bit(r.out, "SigIgn", SIGXFSZ) == ignored_at_start ? 0 : 12);
  };
  EXPECT_EXIT(body(), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(AtStart, FileSizeSignal, testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "ignored" : "default"); });

}  // namespace
}  // namespace quarn::util
