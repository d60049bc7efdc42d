// The one handler of SIGINT, SIGTERM and SIGHUP, in a process of its own:
// whatever registered first (a staged file, a child, or main at its start),
// the signal sent to that process alone removes its temporary file, reaches
// its child, and ends it by the same signal; an ignored one stays ignored.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "support/poll.h"
#include "support/run_cli.h"
#include "util/process.h"
#include "util/signals.h"
#include "util/staged_file.h"

extern char** environ;

namespace quarn::util {
namespace {

namespace fs = std::filesystem;
using test::eventually;
using test::slurp;

constexpr const char* kDir = "QUARN_TEST_SIGNALS_DIR";

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// The process under test: registers in the order QUARN_TEST_SIGNALS_ORDER
// names, says it is ready, and waits to be ended. Its child records which
// signal reached it, or "none" as soon as this process ended without passing
// one on (the FIFO it reads has no writer left then).
TEST(FatalSignals, Inner) {
  const char* dir_text = std::getenv(kDir);
  if (!dir_text) GTEST_SKIP() << "runs as a child of its runner";
  const fs::path dir = dir_text;
  const std::string order = std::getenv("QUARN_TEST_SIGNALS_ORDER");
  if (std::getenv("QUARN_TEST_SIGNALS_NOHUP")) ::signal(SIGHUP, SIG_IGN);
  if (order == "main_first") start_signal_handling();
  std::optional<StagedFile> staged;
  if (order == "staged_file_first") staged.emplace(dir / "out" / "a.bin");
  ASSERT_EQ(::mkfifo((dir / "alive").c_str(), 0600), 0);
  const int alive = ::open((dir / "alive").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(alive, 0);
  std::thread child([&] {
    SpawnOptions o;
    o.argv = {"sh", "-c",
              "for s in INT TERM HUP; do trap \"echo $s > got; kill \\$p; exit 0\" $s; done; "
              "exec 3< alive; cat <&3 > /dev/null & p=$!; : > child-ready; wait $p; echo none > got"};
    o.cwd = dir.string();
    o.stdin_null = true;
    run_process(o);
  });
  ASSERT_TRUE(eventually([&] { return fs::exists(dir / "child-ready"); }));
  if (!staged) staged.emplace(dir / "out" / "a.bin");
  staged->write("half");
  std::ofstream(dir / "ready") << "1";
  child.join();  // until the signal ends this process
}

// This test program again, running only `filter`, with `var` naming the
// folder `t`, as a terminal would start it whatever this runner was
// started with; its standard output goes nowhere.
pid_t start_inner(const std::string& filter, const char* var, const test::TempDir& t,
                  const std::vector<std::string>& extra_env) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::vector<std::string> args = {self, "--gtest_filter=" + filter};
  std::vector<std::string> env = {std::string(var) + "=" + t.str()};
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t def, none;
  sigemptyset(&def);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&def, s);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &def);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (::posix_spawn(&pid, self.c_str(), &fa, &attr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  return pid;
}

struct Case {
  const char* order;
  int sig;
  bool nohup = false;  // SIGHUP ignored at the start, sent before `sig`
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.order << "_" << sigabbrev_np(c.sig); }

class FatalSignals : public testing::TestWithParam<Case> {};

TEST_P(FatalSignals, RemoveTheTemporaryReachTheChildAndEndBySignal) {
  if (std::getenv(kDir)) GTEST_SKIP();
  const auto& c = GetParam();
  test::TempDir t;
  fs::create_directory(t.path() / "out");
  std::vector<std::string> env = {std::string("QUARN_TEST_SIGNALS_ORDER=") + c.order};
  if (c.nohup) env.push_back("QUARN_TEST_SIGNALS_NOHUP=1");
  const pid_t pid = start_inner("FatalSignals.Inner", kDir, t, env);
  ASSERT_GT(pid, 0);
  const bool ready = eventually([&] { return fs::exists(t.path() / "ready"); });
  if (!ready) ::kill(pid, SIGKILL);
  ASSERT_TRUE(ready) << "the process never got ready";
  ASSERT_EQ(names_in(t.path() / "out").size(), 1u) << "its temporary file is there";
  if (c.nohup) ::kill(pid, SIGHUP);
  ::kill(pid, c.sig);
  int st = 0;
  ASSERT_EQ(::waitpid(pid, &st, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == c.sig) << "status " << st;
  EXPECT_EQ(names_in(t.path() / "out"), std::set<std::string>{}) << "the temporary file is left";
  ASSERT_TRUE(eventually([&] { return fs::exists(t.path() / "got") && !slurp(t.path() / "got").empty(); }))
      << "the child never got the signal";
  EXPECT_EQ(slurp(t.path() / "got"), std::string(sigabbrev_np(c.sig)) + "\n")
      << "the child was not passed SIG" << sigabbrev_np(c.sig);
}

INSTANTIATE_TEST_SUITE_P(WhatRanFirst, FatalSignals,
                         testing::Values(Case{"staged_file_first", SIGTERM}, Case{"staged_file_first", SIGHUP},
                                         Case{"staged_file_first", SIGINT}, Case{"child_first", SIGTERM},
                                         Case{"child_first", SIGHUP}, Case{"child_first", SIGINT},
                                         Case{"main_first", SIGTERM}, Case{"main_first", SIGHUP},
                                         Case{"main_first", SIGINT}, Case{"staged_file_first", SIGTERM, true},
                                         Case{"main_first", SIGTERM, true}),
                         [](const auto& info) {
                           return std::string(info.param.order) + "_" + sigabbrev_np(info.param.sig) +
                                  (info.param.nohup ? "_nohup" : "");
                         });

// ---- at scale ----------------------------------------------------------------

constexpr const char* kScaleDir = "QUARN_TEST_SIGNALS_SCALE_DIR";
constexpr int kWriters = 8;
constexpr int kFilesEach = 40;  // 320 temporaries, registered from several threads at once
constexpr int kChildren = 100;
constexpr int kLongDepth = 25;  // folders of 200-byte names: a path past PATH_MAX

std::string long_name(int k) { return std::string(200, static_cast<char>('a' + k % 26)); }

// The folders of the long path below `root`, each open; empty when one is
// missing. The last is the folder of the file "f".
std::vector<int> open_long_chain(const fs::path& root, bool make) {
  std::vector<int> fds;
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fds;
  fds.push_back(fd);
  for (int k = 0; k < kLongDepth; ++k) {
    if (make) ::mkdirat(fds.back(), long_name(k).c_str(), 0700);
    const int next = ::openat(fds.back(), long_name(k).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (next < 0) {
      for (int f : fds) ::close(f);
      return {};
    }
    fds.push_back(next);
  }
  return fds;
}

std::string long_path(const fs::path& root) {
  std::string p = root.string();
  for (int k = 0; k < kLongDepth; ++k) p += "/" + long_name(k);
  return p + "/f";
}

bool long_file_exists(const fs::path& root) {
  auto fds = open_long_chain(root, false);
  const bool there = !fds.empty() && ::faccessat(fds.back(), "f", F_OK, AT_SYMLINK_NOFOLLOW) == 0;
  for (int f : fds) ::close(f);
  return there;
}

// Removes the long path's folders (and the file), deepest first: no path
// of them would be short enough to name.
void remove_long_chain(const fs::path& root) {
  auto fds = open_long_chain(root, false);
  if (fds.empty()) return;
  ::unlinkat(fds.back(), "f", 0);
  for (int k = kLongDepth - 1; k >= 0; --k) {
    ::close(fds[k + 1]);
    ::unlinkat(fds[k], long_name(k).c_str(), AT_REMOVEDIR);
  }
  ::close(fds[0]);
}

// A child of the process under test: writes the number of the signal that
// reached it, or "x" when its parent ended without passing one on.
int g_got = -1;
[[noreturn]] void listening_child(int death_read, int death_write, int ready_write) {
  ::close(death_write);
  struct sigaction sa {};
  sa.sa_handler = [](int sig) {
    const auto b = static_cast<unsigned char>(sig);
    (void)!::write(g_got, &b, 1);
    ::_exit(0);
  };
  sigemptyset(&sa.sa_mask);
  sigset_t fatal;
  sigemptyset(&fatal);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) {
    ::sigaction(s, &sa, nullptr);
    sigaddset(&fatal, s);
  }
  ::sigprocmask(SIG_UNBLOCK, &fatal, nullptr);
  const char r = 'r';
  (void)!::write(ready_write, &r, 1);
  char c;
  while (::read(death_read, &c, 1) < 0 && errno == EINTR) {}
  // A signal sent before the parent ended is handled before this line.
  (void)!::write(g_got, "x", 1);
  ::_exit(1);
}

// The process under test at scale: 100 children on the list, 320 staged
// files made by eight threads at once, and one temporary whose path is
// longer than PATH_MAX; then it waits to be ended.
TEST(FatalSignalsAtScale, Inner) {
  const char* dir_text = std::getenv(kScaleDir);
  if (!dir_text) GTEST_SKIP() << "runs as a child of its runner";
  const fs::path dir = dir_text;
  // Forked while this is the only thread.
  int death[2], ready[2];
  ASSERT_EQ(::pipe2(death, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  g_got = ::open((dir / "got").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  ASSERT_GE(g_got, 0);
  for (int k = 0; k < kChildren; ++k) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) listening_child(death[0], death[1], ready[1]);
    register_child(pid);
  }
  for (int k = 0; k < kChildren; ++k) {
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1) << "a child never got ready";
  }

  std::vector<std::vector<std::unique_ptr<StagedFile>>> files(kWriters);
  {
    std::latch start(kWriters);
    std::vector<std::jthread> writers;
    for (int w = 0; w < kWriters; ++w)
      writers.emplace_back([&, w] {
        start.arrive_and_wait();
        for (int j = 0; j < kFilesEach; ++j) {
          files[w].push_back(std::make_unique<StagedFile>(dir / "out" / fmt::format("f{}-{}.bin", w, j)));
          files[w].back()->write("half");
        }
      });
  }

  auto chain = open_long_chain(dir / "long", true);
  ASSERT_FALSE(chain.empty());
  const int fd = ::openat(chain.back(), "f", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);
  for (int f : chain) ::close(f);
  const std::string long_temp = long_path(dir / "long");
  ASSERT_GT(long_temp.size(), std::size_t{PATH_MAX});
  register_temp(long_temp.c_str());

  std::ofstream(dir / "ready") << "1";
  for (;;) ::pause();  // until the signal ends this process
}

class FatalSignalsAtScale : public testing::TestWithParam<int> {};

// Whatever their number and however long their paths, every temporary file
// is removed and every child hears the signal.
TEST_P(FatalSignalsAtScale, RemoveEveryTemporaryAndReachEveryChild) {
  if (std::getenv(kScaleDir)) GTEST_SKIP();
  const int sig = GetParam();
  test::TempDir t;
  fs::create_directory(t.path() / "out");
  fs::create_directory(t.path() / "long");
  struct LongChainRemoved {
    fs::path root;
    ~LongChainRemoved() { remove_long_chain(root); }
  } removed{t.path() / "long"};
  const pid_t pid = start_inner("FatalSignalsAtScale.Inner", kScaleDir, t, {});
  ASSERT_GT(pid, 0);
  int st = 0;
  bool ended = false;
  const bool ready =
      eventually([&] { return fs::exists(t.path() / "ready") || (ended = ::waitpid(pid, &st, WNOHANG) == pid); });
  if (!ready || ended) {
    if (!ended) ::kill(pid, SIGKILL);
    FAIL() << "the process never got ready";
  }
  ASSERT_EQ(names_in(t.path() / "out").size(), std::size_t{kWriters * kFilesEach});
  ASSERT_TRUE(long_file_exists(t.path() / "long"));
  ::kill(pid, sig);
  ASSERT_EQ(::waitpid(pid, &st, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == sig) << "status " << st;
  const auto left = names_in(t.path() / "out");
  EXPECT_EQ(left.size(), 0u) << "temporary files left, such as " << (left.empty() ? "" : *left.begin());
  EXPECT_FALSE(long_file_exists(t.path() / "long")) << "the temporary with the long path is left";
  // Each child writes one byte as it ends.
  ASSERT_TRUE(eventually([&] { return slurp(t.path() / "got").size() >= std::size_t{kChildren}; }));
  const std::string got = slurp(t.path() / "got");
  EXPECT_EQ(std::count(got.begin(), got.end(), static_cast<char>(sig)), kChildren)
      << "children that heard the signal, of " << got.size();
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignalsAtScale, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// A handler the program had before ours still runs, after our clean-up, and
// ours is there again once it returns: the disposition restored is the one
// found for that very signal, each of the three.
class FatalSignalsChain : public testing::TestWithParam<int> {};

TEST_P(FatalSignalsChain, AnEarlierHandlerRunsAfterTheCleanUp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int sig = GetParam();
  test::TempDir t;
  const fs::path target = t.path() / "a.bin";
  auto body = [&] {
    static std::atomic<int> seen{0};
    ::signal(SIGUSR1, SIG_DFL);
    struct sigaction sa {};
    sa.sa_handler = [](int) { seen.fetch_add(1); };
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
    StagedFile f(target);  // installs ours over the handler above
    f.write("x");
    ::raise(sig);
    if (seen.load() != 1 || fs::exists(f.temp())) std::exit(10);
    StagedFile g(target);
    ::raise(sig);
    std::exit(seen.load() == 2 && !fs::exists(g.temp()) ? 0 : 11);
  };
  EXPECT_EXIT(body(), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignalsChain, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace quarn::util
