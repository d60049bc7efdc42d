// The one folder swap: a new folder takes the target's place whole, in one
// step where the file system can exchange two folders (the target never
// missing), else aside and in with the old one put back on a failure; and a
// run killed at any move leaves what a later run settles into the old or the
// new folder, never a half or none.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "support/run_cli.h"
#include "util/folder_swap.h"
#include "util/run_folder.h"

namespace quarn::util {
namespace {

namespace fs = std::filesystem;

// What a folder of this test is: "old" or "new" (its one file says which, and
// nothing else is in it), "none", or what else stands there.
std::string which(const fs::path& dir) {
  std::error_code ec;
  const auto st = fs::symlink_status(dir, ec);
  if (!fs::exists(st)) return "none";
  if (!fs::is_directory(st)) return "not a folder";
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  if (names != std::vector<std::string>{"which"}) return "a folder of " + fmt::format("{}", fmt::join(names, ","));
  std::ifstream in(dir / "which");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void make_folder(const fs::path& dir, const std::string& what) {
  fs::create_directories(dir);
  std::ofstream(dir / "which") << what;
}

std::string move_text(FolderMove how, const fs::path& from, const fs::path& to, const fs::path& top) {
  return fmt::format("{} {} {}", how == FolderMove::Exchange ? "exchange" : "move",
                     from.lexically_relative(top).generic_string(), to.lexically_relative(top).generic_string());
}

class FolderSwap : public ::testing::Test {
 protected:
  fs::path target() const { return tmp.path() / "skills/s"; }
  WorkArea area() const { return {tmp.path() / "staging", "", true}; }
  test::TempDir tmp;
};

// A swap's moves as the file system makes them; `exchanges` false: one that
// cannot exchange, failing each as such a file system does.
MoveCalls recorded(std::vector<std::string>& moves, const fs::path& top, bool exchanges,
                   std::function<std::error_code(FolderMove, const fs::path&, const fs::path&)> fail = {}) {
  MoveCalls calls;
  calls.move = [&moves, top, exchanges, fail](FolderMove how, const fs::path& from, const fs::path& to) {
    moves.push_back(move_text(how, from, to, top));
    if (how == FolderMove::Exchange && !exchanges) return std::make_error_code(std::errc::invalid_argument);
    if (fail)
      if (auto ec = fail(how, from, to)) return ec;
    return system_move(how, from, to);
  };
  return calls;
}

// Each way a swap goes, its moves in order, and what a run killed before or
// after each of them leaves once a later run has settled its work folder.
TEST_F(FolderSwap, ARunKilledAtAnyMoveLeavesTheOldOrTheNewFolderWholeOnceSettled) {
  struct Case {
    const char* what;
    bool old_there;
    bool exchanges;
    SwapMode mode;
    std::vector<std::string> moves;  // "<run>" is the run's work folder
    // After a kill before, then after, each move in turn.
    std::vector<std::string> settled;
  };
  const std::vector<Case> cases = {
      {"replaced in one exchange", true, true, SwapMode::Replace, {"exchange <run>/new skills/s"}, {"old", "new"}},
      {"replaced where the file system cannot exchange",
       true,
       false,
       SwapMode::Replace,
       {"exchange <run>/new skills/s", "move skills/s <run>/old", "move <run>/new skills/s"},
       {"old", "old", "old", "old", "old", "new"}},
      {"placed where nothing is", false, true, SwapMode::Replace, {"move <run>/new skills/s"}, {"none", "new"}},
      {"a new folder", false, true, SwapMode::New, {"move <run>/new skills/s"}, {"none", "new"}},
  };
  // What a later run does with what a swap's run left: the old folder goes
  // back when nothing is in its place, the rest goes.
  auto settle = [&] {
    settle_ended_runs(area(), [&](const fs::path& run) {
      return settle_aside(run / "old", target()).fate == AsideFate::Stuck ? Settled::Keep : Settled::Clear;
    });
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto prepare = [&] {
      fs::remove_all(tmp.path() / "skills");
      fs::create_directories(tmp.path() / "skills");
      if (c.old_there) make_folder(target(), "old");
    };
    // The moves of a run that is not killed.
    prepare();
    {
      RunFolder run(area());
      make_folder(run.path() / "new", "new");
      std::vector<std::string> moves;
      const SwapResult r = swap_folder(run.path() / "new", target(), run.path() / "old", c.mode,
                                       recorded(moves, tmp.path(), c.exchanges));
      EXPECT_TRUE(r) << r.error.message();
      const std::string name = run.path().filename().string();
      for (auto& m : moves)
        for (std::size_t at; (at = m.find("staging/" + name)) != std::string::npos;)
          m.replace(at, 8 + name.size(), "<run>");
      EXPECT_EQ(moves, c.moves);
      EXPECT_EQ(which(target()), "new");
    }
    ASSERT_EQ(c.settled.size(), 2 * c.moves.size());
    for (std::size_t point = 0; point < c.settled.size(); ++point) {
      const std::size_t nth = point / 2 + 1;
      const bool after = point % 2 == 1;
      SCOPED_TRACE(fmt::format("killed {} move {}", after ? "after" : "before", nth));
      prepare();
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        RunFolder run(area());
        make_folder(run.path() / "new", "new");
        std::size_t made = 0;
        MoveCalls calls;
        calls.move = [&](FolderMove how, const fs::path& from, const fs::path& to) {
          if (++made == nth && !after) ::raise(SIGKILL);
          std::error_code ec = how == FolderMove::Exchange && !c.exchanges
                                   ? std::make_error_code(std::errc::invalid_argument)
                                   : system_move(how, from, to);
          if (made == nth && after) ::raise(SIGKILL);
          return ec;
        };
        (void)swap_folder(run.path() / "new", target(), run.path() / "old", c.mode, calls);
        ::_exit(3);  // never reached: the kill comes first
      }
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
      settle();
      EXPECT_EQ(which(target()), c.settled[point]);
      EXPECT_FALSE(fs::exists(area().dir)) << "the dead run's work folder was settled and cleared";
    }
  }
}

// Replaced where the file system can exchange, the target is there at every
// move, before and after it, and no step with nothing in place is reached.
TEST_F(FolderSwap, AReplacedFolderIsNeverMissingWhereTheFileSystemExchanges) {
  make_folder(target(), "old");
  RunFolder run(area());
  make_folder(run.path() / "new", "new");
  std::vector<std::string> seen;
  MoveCalls calls;
  calls.move = [&](FolderMove how, const fs::path& from, const fs::path& to) {
    seen.push_back("before: " + which(target()));
    const auto ec = system_move(how, from, to);
    seen.push_back("after: " + which(target()));
    return ec;
  };
  calls.reached = [&](SwapStep s) { seen.push_back(s == SwapStep::Swapped ? "swapped" : "moved aside"); };
  const SwapResult r = swap_folder(run.path() / "new", target(), run.path() / "old", SwapMode::Replace, calls);
  ASSERT_TRUE(r) << r.error.message();
  EXPECT_EQ(seen, (std::vector<std::string>{"before: old", "after: new", "swapped"}));
  EXPECT_EQ(r.old, run.path() / "new");
  EXPECT_EQ(which(r.old), "old") << "the old folder waits where the new one was made";
}

// A swap that fails says where, and leaves the target as it was, or (where
// the old folder could not come back) the old folder aside for a later run.
TEST_F(FolderSwap, AFailedSwapSaysWhereAndLeavesTheTargetAsItWas) {
  const auto busy = std::make_error_code(std::errc::device_or_resource_busy);
  struct Case {
    const char* what;
    bool old_there;
    bool exchanges;
    SwapMode mode;
    std::function<bool(const std::string& move)> fails;
    SwapStage stage;
    std::error_code error;
    bool old_back;
    std::string target_after, fresh_after, aside_after;
  };
  const std::vector<Case> cases = {
      {"the exchange fails", true, true, SwapMode::Replace,
       [](const std::string& m) { return m.starts_with("exchange"); }, SwapStage::Exchange, busy, true, "old", "new",
       "none"},
      {"the old folder cannot leave", true, false, SwapMode::Replace,
       [](const std::string& m) { return m == "move skills/s staging/run/old"; }, SwapStage::Aside, busy, true, "old",
       "new", "none"},
      {"the new folder cannot go in: the old one is put back", true, false, SwapMode::Replace,
       [](const std::string& m) { return m == "move staging/run/new skills/s"; }, SwapStage::In, busy, true, "old",
       "new", "none"},
      {"nor can the old one come back", true, false, SwapMode::Replace,
       [](const std::string& m) { return m.ends_with(" skills/s"); }, SwapStage::In, busy, false, "none", "new", "old"},
      {"a new folder where something came meanwhile", true, true, SwapMode::New,
       [](const std::string&) { return false; }, SwapStage::In, std::make_error_code(std::errc::file_exists), true,
       "old", "new", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(tmp.path() / "skills");
    fs::remove_all(tmp.path() / "staging");
    if (c.old_there) make_folder(target(), "old");
    const fs::path run = tmp.path() / "staging/run";
    make_folder(run / "new", "new");
    std::vector<std::string> moves;
    const SwapResult r =
        swap_folder(run / "new", target(), run / "old", c.mode,
                    recorded(moves, tmp.path(), c.exchanges, [&](FolderMove how, const fs::path& f, const fs::path& t) {
                      return c.fails(move_text(how, f, t, tmp.path())) ? busy : std::error_code();
                    }));
    EXPECT_FALSE(r);
    EXPECT_EQ(r.stage, c.stage);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.old_back, c.old_back);
    EXPECT_EQ(which(target()), c.target_after);
    EXPECT_EQ(which(run / "new"), c.fresh_after);
    EXPECT_EQ(which(run / "old"), c.aside_after);
  }
}

// The caller's retries: each failed attempt is reported with its count, and
// each attempt looks again at what is in place.
TEST_F(FolderSwap, EachFailedAttemptIsReportedAndTheNextOneLooksAgainAtTheTarget) {
  make_folder(target(), "old");
  const fs::path run = tmp.path() / "staging/run";
  make_folder(run / "new", "new");
  std::vector<std::string> moves, said;
  MoveCalls calls = recorded(moves, tmp.path(), true, [&](FolderMove how, const fs::path&, const fs::path&) {
    return how == FolderMove::Exchange ? std::make_error_code(std::errc::device_or_resource_busy) : std::error_code();
  });
  calls.again = [&](FolderMove, const fs::path&, const fs::path&, const std::error_code& ec, int attempts) {
    said.push_back(fmt::format("attempt {}: {}", attempts, ec == std::errc::device_or_resource_busy ? "busy" : "?"));
    // Another tool removed the old folder after the second attempt.
    if (attempts == 2) fs::remove_all(target());
    return attempts < 4;
  };
  const SwapResult r = swap_folder(run / "new", target(), run / "old", SwapMode::Replace, calls);
  ASSERT_TRUE(r) << r.error.message();
  EXPECT_EQ(said, (std::vector<std::string>{"attempt 1: busy", "attempt 2: busy"}));
  EXPECT_EQ(moves, (std::vector<std::string>{"exchange staging/run/new skills/s", "exchange staging/run/new skills/s",
                                             "move staging/run/new skills/s"}));
  EXPECT_EQ(which(target()), "new");
  EXPECT_TRUE(r.old.empty()) << "nothing was replaced in the end";

  // Without retries: one attempt.
  make_folder(run / "again", "again");
  moves.clear();
  calls.again = nullptr;
  EXPECT_EQ(swap_folder(run / "again", target(), run / "old", SwapMode::Replace, calls).stage, SwapStage::Exchange);
  EXPECT_EQ(moves.size(), 1u);
}

// Whatever stands at the target is replaced as itself: a link goes as a link,
// never what it leads to.
TEST_F(FolderSwap, ALinkAtTheTargetIsReplacedAsALink) {
  make_folder(tmp.path() / "elsewhere", "elsewhere");
  fs::create_directories(target().parent_path());
  fs::create_directory_symlink(tmp.path() / "elsewhere", target());
  const fs::path run = tmp.path() / "staging/run";
  make_folder(run / "new", "new");
  const SwapResult r = swap_folder(run / "new", target(), run / "old", SwapMode::Replace);
  ASSERT_TRUE(r) << r.error.message();
  EXPECT_EQ(which(target()), "new");
  EXPECT_TRUE(fs::is_symlink(r.old));
  EXPECT_EQ(which(tmp.path() / "elsewhere"), "elsewhere");
}

// What a later run finds aside: put back only where nothing stands; a folder
// in place leaves it stale; one that cannot go back stays, with the error.
TEST_F(FolderSwap, WhatIsAsideGoesBackOnlyWhereNothingStands) {
  const fs::path aside = tmp.path() / "staging/run/old";
  EXPECT_EQ(settle_aside(aside, target()).fate, AsideFate::None);

  make_folder(aside, "old");
  make_folder(target(), "new");
  EXPECT_EQ(settle_aside(aside, target()).fate, AsideFate::Stale);
  EXPECT_EQ(which(target()), "new");
  EXPECT_EQ(which(aside), "old");

  fs::remove_all(target());
  MoveCalls busy;
  busy.move = [](FolderMove, const fs::path&, const fs::path&) {
    return std::make_error_code(std::errc::device_or_resource_busy);
  };
  const AsideSettled stuck = settle_aside(aside, target(), busy);
  EXPECT_EQ(stuck.fate, AsideFate::Stuck);
  EXPECT_EQ(stuck.error, std::errc::device_or_resource_busy);
  EXPECT_EQ(which(aside), "old");

  EXPECT_EQ(settle_aside(aside, target()).fate, AsideFate::PutBack);
  EXPECT_EQ(which(target()), "old");
  EXPECT_EQ(which(aside), "none");
}

}  // namespace
}  // namespace quarn::util
