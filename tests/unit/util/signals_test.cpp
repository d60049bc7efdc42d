// The one handler of SIGINT, SIGTERM and SIGHUP, in a process of its own:
// whatever registered first (a staged file, a child, or main at its start),
// the signal sent to that process alone removes its temporary file, reaches
// its child, and ends it by the same signal; an ignored one stays ignored.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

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
// signal reached it.
TEST(FatalSignals, Inner) {
  const char* dir_text = std::getenv(kDir);
  if (!dir_text) GTEST_SKIP() << "runs as a child of its runner";
  const fs::path dir = dir_text;
  const std::string order = std::getenv("QUARN_TEST_SIGNALS_ORDER");
  if (std::getenv("QUARN_TEST_SIGNALS_NOHUP")) ::signal(SIGHUP, SIG_IGN);
  if (order == "main_first") start_signal_handling();
  std::optional<StagedFile> staged;
  if (order == "staged_file_first") staged.emplace(dir / "out" / "a.bin");
  std::thread child([&] {
    SpawnOptions o;
    o.argv = {"sh", "-c",
              "for s in INT TERM HUP; do trap \"echo $s > got; kill \\$p; exit 0\" $s; done; "
              "sleep 300 & p=$!; : > child-ready; wait $p"};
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
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::vector<std::string> args = {self, "--gtest_filter=FatalSignals.Inner"};
  std::vector<std::string> env = {std::string(kDir) + "=" + t.str(),
                                  std::string("QUARN_TEST_SIGNALS_ORDER=") + c.order};
  if (c.nohup) env.push_back("QUARN_TEST_SIGNALS_NOHUP=1");
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // As a terminal would start it, whatever this runner was started with.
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
  ASSERT_EQ(::posix_spawn(&pid, self.c_str(), &fa, &attr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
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
  EXPECT_EQ(slurp(t.path() / "got"), std::string(sigabbrev_np(c.sig)) + "\n");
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

// A handler the program had before ours still runs, after our clean-up, and
// ours is there again once it returns.
TEST(FatalSignalsChain, AnEarlierHandlerRunsAfterTheCleanUp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test::TempDir t;
  const fs::path target = t.path() / "a.bin";
  auto body = [&] {
    static std::atomic<int> seen{0};
    ::signal(SIGUSR1, SIG_DFL);
    struct sigaction sa {};
    sa.sa_handler = [](int) { seen.fetch_add(1); };
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    StagedFile f(target);  // installs ours over the handler above
    f.write("x");
    ::raise(SIGTERM);
    if (seen.load() != 1 || fs::exists(f.temp())) std::exit(10);
    StagedFile g(target);
    ::raise(SIGTERM);
    std::exit(seen.load() == 2 && !fs::exists(g.temp()) ? 0 : 11);
  };
  EXPECT_EXIT(body(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quarn::util
