// Work folders of runs: a later run settles a folder only once the run that
// made it has ended, told by the folder's lock and never by the process
// number in its name; a run's own folder survives whatever others clear.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <latch>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "support/run_cli.h"
#include "support/run_folders.h"
#include "util/error.h"
#include "util/paths.h"
#include "util/run_folder.h"
#include "util/test_seams.h"

namespace quarn::util {
namespace {

namespace fs = std::filesystem;
using test::ChildRun;
using test::ended_pid;

// The folders settle gives, each answered with `answer`.
std::vector<fs::path> settle(const WorkArea& area, Settled answer = Settled::Keep) {
  std::vector<fs::path> given;
  settle_ended_runs(area, [&](const fs::path& run) {
    given.push_back(run);
    return answer;
  });
  return given;
}

class RunFolderTest : public ::testing::Test {
 protected:
  ~RunFolderTest() override { seams::set_run_folder_made_hook(nullptr); }
  fs::path dir() const { return tmp.path() / "staging"; }
  WorkArea area() const { return {dir(), "", true}; }
  // `what` renamed to a run folder name carrying `pid`.
  fs::path named_for(const fs::path& what, pid_t pid) const {
    const fs::path to = dir() / fmt::format("{}-0000abcd", pid);
    fs::rename(what, to);
    return to;
  }
  test::TempDir tmp;
};

// Whose number a folder's name carries.
enum class NameOf { Ended, One, Own, Live };
constexpr NameOf kNames[] = {NameOf::Ended, NameOf::One, NameOf::Own, NameOf::Live};

pid_t pid_of(NameOf n) {
  switch (n) {
    case NameOf::Ended: return ended_pid();
    case NameOf::One: return 1;
    case NameOf::Own: return ::getpid();
    case NameOf::Live: return ::getppid();
  }
  return 0;
}

const char* text_of(NameOf n) {
  switch (n) {
    case NameOf::Ended: return "an ended process's number";
    case NameOf::One: return "pid 1";
    case NameOf::Own: return "this process's number";
    case NameOf::Live: return "a live process's number";
  }
  return "";
}

TEST_F(RunFolderTest, AnEndedRunsFolderIsSettledWhateverThePidInItsName) {
  struct Maker {
    const char* what;
    std::function<fs::path()> make;  // the folder, its run ended, holding `marker`
  };
  const std::vector<Maker> makers = {
      {"made by a run killed outright",
       [this] {
         ChildRun h(area(), "marker");
         h.kill();
         return h.path();
       }},
      {"made without a lock, as an earlier version did",
       [this] {
         fs::create_directories(dir() / "old-style");
         tmp.write("staging/old-style/marker", "m");
         return dir() / "old-style";
       }},
      {"kept by a run of this process",
       [this] {
         RunFolder run(area());
         tmp.write(fs::relative(run.path() / "marker", tmp.path()), "m");
         const fs::path p = run.path();
         run.keep();
         return p;
       }},
  };
  for (const auto& m : makers)
    for (NameOf n : kNames) {
      SCOPED_TRACE(std::string(m.what) + ", named with " + text_of(n));
      const fs::path made = m.make();
      ASSERT_TRUE(lexists(made / "marker"));
      const fs::path run = named_for(made, pid_of(n));
      EXPECT_EQ(settle(area(), Settled::Keep), std::vector<fs::path>{run});
      EXPECT_TRUE(lexists(run / "marker")) << "Keep leaves it";
      EXPECT_EQ(settle(area(), Settled::Clear), std::vector<fs::path>{run}) << "and a later settle is given it again";
      EXPECT_FALSE(lexists(run)) << "Clear removes it";
      EXPECT_FALSE(lexists(dir())) << "and the area's folder once empty";
    }
}

TEST_F(RunFolderTest, ALiveRunsFolderIsNeverSettled) {
  struct Live {
    const char* what;
    std::function<fs::path()> hold;  // the folder, held until release
    std::function<void()> release;
  };
  std::optional<ChildRun> other;
  std::optional<RunFolder> own;
  const std::vector<Live> lives = {
      {"held by another process",
       [&] {
         other.emplace(area(), "marker");
         return other->path();
       },
       [&] { other.reset(); }},
      {"held by another run folder of this process",
       [&] {
         own.emplace(area());
         tmp.write(fs::relative(own->path() / "marker", tmp.path()), "m");
         return own->path();
       },
       [&] { own.reset(); }},
  };
  for (const auto& l : lives)
    for (NameOf n : kNames) {
      SCOPED_TRACE(std::string(l.what) + ", named with " + text_of(n));
      const fs::path held = l.hold();
      const fs::path run = named_for(held, pid_of(n));
      EXPECT_EQ(settle(area(), Settled::Clear), std::vector<fs::path>{});
      EXPECT_TRUE(lexists(run / "marker")) << "left as it is";
      fs::rename(run, held);
      l.release();
      fs::remove_all(dir());
    }
}

// A run's lock goes with the process, however it ends.
TEST_F(RunFolderTest, ARunKilledOutrightReleasesItsFolderToTheNextSettle) {
  ChildRun h(area(), "marker");
  ASSERT_TRUE(lexists(h.path() / "marker"));
  EXPECT_EQ(settle(area()), std::vector<fs::path>{}) << "alive";
  h.kill();
  EXPECT_EQ(settle(area(), Settled::Clear), std::vector<fs::path>{h.path()});
  EXPECT_FALSE(lexists(dir()));
}

// Another run settles the area between the making of a folder and its lock:
// the folder looks like an ended run's. The maker ends up holding a folder
// of its own all the same, and nothing else is lost.
TEST_F(RunFolderTest, AFolderTakenBetweenItsMakingAndItsLockLeavesTheMakerHoldingAFreshOne) {
  for (Settled answer : {Settled::Clear, Settled::Keep}) {
    SCOPED_TRACE(answer == Settled::Clear ? "the other run clears it" : "the other run keeps it");
    RunFolder live(area());
    tmp.write(fs::relative(live.path() / "marker", tmp.path()), "live");
    std::vector<fs::path> taken;
    seams::set_run_folder_made_hook([&](const fs::path& run) {
      if (!taken.empty()) return;
      taken = settle(area(), answer);
      EXPECT_EQ(taken, std::vector<fs::path>{run}) << "only the folder not yet locked";
    });
    RunFolder maker(area());
    seams::set_run_folder_made_hook(nullptr);
    ASSERT_EQ(taken.size(), 1u) << "the hook ran";
    ASSERT_TRUE(maker);
    EXPECT_TRUE(fs::is_directory(maker.path()));
    EXPECT_EQ(settle(area(), Settled::Clear), std::vector<fs::path>{}) << "the maker holds its folder now";
    EXPECT_TRUE(fs::is_directory(maker.path()));
    EXPECT_EQ(tmp.read(fs::relative(live.path() / "marker", tmp.path())), "live");
    if (answer == Settled::Clear) EXPECT_NE(maker.path(), taken[0]) << "made again";
  }
}

// One maker alone finds the area empty, and so removable, every time it
// makes a folder; several keep it in use for each other.
TEST_F(RunFolderTest, EveryRunFolderIsMadeWhileTheAreasFolderIsRemovedInALoop) {
  for (int makers : {1, 4}) {
    SCOPED_TRACE(fmt::format("{} maker(s)", makers));
    constexpr int kEach = 100;
    std::atomic<bool> stop{false};
    std::atomic<int> made{0};
    std::latch start(makers + 1);
    std::thread remover([&] {
      start.arrive_and_wait();
      while (!stop) ::rmdir(dir().c_str());
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < makers; ++i)
      threads.emplace_back([&] {
        start.arrive_and_wait();
        for (int k = 0; k < kEach; ++k) {
          try {
            RunFolder run(area());
            if (run && lexists(run.path())) ++made;
          } catch (const Error& e) {
            ADD_FAILURE() << e.chain();
          }
        }
      });
    for (auto& t : threads) t.join();
    stop = true;
    remover.join();
    EXPECT_EQ(made, makers * kEach);
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(tmp.path())) beside.push_back(e.path().filename());
    EXPECT_EQ(beside, std::vector<std::string>{}) << "nothing left beside the area";
  }
}

TEST_F(RunFolderTest, ALinkOrAFileAtTheAreasFolderIsRefusedAndNeverFollowed) {
  const fs::path elsewhere = tmp.path() / "elsewhere";
  const std::string refusal = "拒绝使用暂存目录 " + dir().string() + "：它不是普通目录（符号链接或文件）";
  struct Case {
    const char* what;
    std::function<void()> put;
  };
  const std::vector<Case> cases = {
      {"a link to a folder holding an ended run's folder",
       [&] {
         fs::create_directories(elsewhere / "123-0000abcd");
         fs::create_directory_symlink(elsewhere, dir());
       }},
      {"a dangling link", [&] { fs::create_directory_symlink(tmp.path() / "gone", dir()); }},
      {"a file", [&] { tmp.write("staging", "a file"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.put();
    const auto type = fs::symlink_status(dir()).type();
    try {
      RunFolder run(area());
      ADD_FAILURE() << "made " << run.path();
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), refusal);
    }
    EXPECT_EQ(settle(area(), Settled::Clear), std::vector<fs::path>{});
    EXPECT_EQ(fs::symlink_status(dir()).type(), type) << "left where it is";
    EXPECT_FALSE(lexists(tmp.path() / "gone"));
    if (lexists(elsewhere)) {
      std::vector<fs::path> there;
      for (const auto& e : fs::directory_iterator(elsewhere)) there.push_back(e.path().filename());
      EXPECT_EQ(there, std::vector<fs::path>{"123-0000abcd"}) << "nothing made or cleared through the link";
    }
    fs::remove(dir());
    fs::remove_all(elsewhere);
  }
}

TEST_F(RunFolderTest, SettleGivesOnlyRunFoldersAndKeepsWhatItsCallbackFailsOn) {
  tmp.write("staging/notes.txt", "mine");
  fs::create_directories(dir() / "not-a-run");
  fs::create_directories(tmp.path() / "target");
  fs::create_directory_symlink(tmp.path() / "target", dir() / "7-0000abcd");
  tmp.write("staging/8-0000abcd", "a file with a run's name");
  fs::create_directories(dir() / "9-0000abcd");
  int calls = 0;
  settle_ended_runs(area(), [&](const fs::path& run) -> Settled {
    ++calls;
    EXPECT_EQ(run, dir() / "9-0000abcd");
    throw Error("cannot");
  });
  EXPECT_EQ(calls, 1);
  for (const char* left : {"notes.txt", "not-a-run", "7-0000abcd", "8-0000abcd", "9-0000abcd"})
    EXPECT_TRUE(lexists(dir() / left)) << left;
  EXPECT_TRUE(fs::is_directory(tmp.path() / "target"));
}

// A run killed while making the area's folder leaves, beside it, a folder
// holding an empty one: the next settle removes it, and nothing else there.
TEST_F(RunFolderTest, WhatARunKilledWhileMakingTheAreaLeftBesideItIsRemoved) {
  fs::create_directories(tmp.path() / "staging.5-0000abcd/5-0000abcd");
  tmp.write("staging.6-0000abcd/6-0000abcd/file", "not empty");
  tmp.write("staging.notes/x", "mine");
  fs::create_directories(tmp.path() / "elsewhere/7-0000abcd");
  fs::create_directory_symlink(tmp.path() / "elsewhere", tmp.path() / "staging.7-0000abcd");
  settle(area());
  EXPECT_FALSE(lexists(tmp.path() / "staging.5-0000abcd"));
  EXPECT_EQ(tmp.read("staging.6-0000abcd/6-0000abcd/file"), "not empty");
  EXPECT_EQ(tmp.read("staging.notes/x"), "mine");
  EXPECT_TRUE(fs::is_directory(tmp.path() / "elsewhere/7-0000abcd")) << "a link is not followed";
  EXPECT_FALSE(lexists(dir())) << "nothing made";
}

// A user's folder, beside which a project is assembled: the run folders come
// and go in it, the folder itself is never made nor removed.
TEST_F(RunFolderTest, AnAreaNotOfItsOwnIsNeverMadeNorRemoved) {
  const WorkArea users{tmp.path() / "projects", "new-project-", false};
  try {
    RunFolder run(users);
    ADD_FAILURE() << "made " << run.path();
  } catch (const Error& e) {
    EXPECT_TRUE(std::string(e.message()).starts_with("创建暂存目录失败：" + users.dir.string() + "/new-project-"))
        << e.message();
  }
  EXPECT_TRUE(settle(users, Settled::Clear).empty());
  EXPECT_FALSE(lexists(users.dir)) << "not made";

  fs::create_directories(users.dir);
  {
    RunFolder run(users);
    EXPECT_EQ(run.path().parent_path(), users.dir);
    EXPECT_TRUE(run.path().filename().string().starts_with("new-project-"));
  }
  fs::create_directories(users.dir / "new-project-1-0000abcd");
  fs::create_directories(users.dir / "2-0000abcd");
  EXPECT_EQ(settle(users, Settled::Clear), std::vector<fs::path>{users.dir / "new-project-1-0000abcd"})
      << "only names of its prefix";
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(users.dir)) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<fs::path>{"2-0000abcd"});
  fs::remove(users.dir / "2-0000abcd");
  EXPECT_TRUE(settle(users, Settled::Clear).empty());
  EXPECT_TRUE(fs::is_directory(users.dir)) << "not removed, empty as it is";
}

// Making the area fails for want of room (a file system of two inodes: its
// root and the folder made beside the area): the run is refused with the
// system's cause, not asked to look again as when another run came between,
// and nothing it made is left.
TEST_F(RunFolderTest, AnAreaThatCannotBeMadeForWantOfRoomIsRefusedWithTheCause) {
  // A mount namespace of this process's own keeps the small file system out
  // of every other process's view.
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(errno);
  const fs::path small = tmp.path() / "small";
  fs::create_directories(small);
  ASSERT_EQ(::mount("tmpfs", small.c_str(), "tmpfs", 0, "nr_inodes=2,size=64k"), 0) << std::strerror(errno);
  const WorkArea full{small / "staging", "", true};
  try {
    RunFolder run(full);
    ADD_FAILURE() << "made " << run.path();
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "创建暂存目录失败：" + full.dir.string());
    EXPECT_EQ(e.causes(), std::vector<std::string>{"No space left on device"});
  }
  EXPECT_TRUE(fs::is_empty(small));
  ASSERT_EQ(::umount(small.c_str()), 0) << std::strerror(errno);
}

TEST_F(RunFolderTest, ARunFolderGoesWithItsContentsOnceDoneAndTheAreaWithIt) {
  std::set<fs::path> paths;
  {
    RunFolder a(area()), b(area());
    paths = {a.path(), b.path()};
    EXPECT_EQ(paths.size(), 2u);
    tmp.write(fs::relative(a.path() / "deep/file", tmp.path()), "x");
    a.remove();
    EXPECT_FALSE(a);
    EXPECT_TRUE(lexists(dir())) << "b is still in it";
    RunFolder moved = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_TRUE(lexists(moved.path()));
  }
  for (const auto& p : paths) EXPECT_FALSE(lexists(p));
  EXPECT_FALSE(lexists(dir()));
}

}  // namespace
}  // namespace quarn::util
