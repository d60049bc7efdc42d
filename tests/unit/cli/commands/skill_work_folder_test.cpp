// install, update and remove against what other runs left in the staging
// folder: an ended run's folder is settled (its old copy back in place)
// whatever the process number in its name, a live run's is left alone, names
// there lead nothing out of it, and runs at once each make their own folder
// while the empty staging folder comes and goes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "skill_fixture.h"
#include "support/run_folders.h"
#include "util/run_folder.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

// Holds no state of its own: the paths are worked out from project_a at each call, so they stay
// right after a test empties the project between rounds.
class SkillWorkFolder : public SkillRepoTest {
 protected:
  fs::path staging() const { return project_a.path() / ".agents/.quarnctl-staging"; }
  fs::path canonical(const std::string& name = "pdf") const { return project_a.path() / ".agents/skills" / name; }
  // A folder as a run that has ended leaves it (no lock on it), named for `pid`.
  fs::path ended_run(pid_t pid) const {
    // The suffix is fixed, so the same pid gives the same folder again: pid 1 is "1-0000abcd"
    // however often it is asked for. The development build's check relies on this.
    const fs::path run = staging() / fmt::format("{}-0000abcd", pid);
    fs::create_directories(run);
    return run;
  }
  std::vector<std::string> skills_in_a() const {
    std::vector<std::string> out;
    // With an error code, a missing skills folder gives an empty list instead of an exception, so
    // the check after a remove holds whether or not the folder itself is gone.
    std::error_code ec;
    for (fs::directory_iterator it(project_a.path() / ".agents/skills", ec), end; !ec && it != end; it.increment(ec))
      out.push_back(it->path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(SkillWorkFolder, EachCommandSettlesEndedRunsAndLeavesLiveOnesAlone) {
  const std::string a = project_a.str();
  struct Command {
    const char* what;
    // Called after the leftover is in place and just before the command, since the setup install
    // of the round needs its own answers first.
    std::function<void()> serve;
    std::vector<std::string> args;
    bool removes;
  };
  const std::vector<Command> commands = {
      {"install --force",
       [&] { serve_install(); },
       {"skill", "install", "o/g/r", "pdf", "--dir", a, "--agent", "claude-code,cursor", "--force"},
       false},
      {"update",
       [&] { serve_update("s9"); },
       {"skill", "update", "pdf", "--dir", a, "--agent", "claude-code,cursor"},
       false},
      {"remove", [] {}, {"skill", "remove", "pdf", "--dir", a}, true},
  };

  // Declared out here because the live run must outlast the call that makes it: `leave` fills it,
  // the command runs while it is held, and `check` drops it.
  std::optional<util::RunFolder> live;
  // The installed pdf moved into a run's old copies, as a run killed between
  // its two moves leaves it.
  auto pdf_left_in = [&](const fs::path& old) {
    // The rename needs its target's parent to exist. It moves the skill rather than copying it, so
    // the command starts with no canonical pdf.
    fs::create_directories(old);
    fs::rename(canonical(), old / "pdf");
  };
  struct Leftover {
    const char* what;
    std::function<void()> leave;
    std::function<void()> check;  // besides the command's own outcome
  };
  // Looks for the staging folder itself, so anything still lying in it fails the check too.
  const auto settled = [&] { EXPECT_FALSE(fs::exists(staging())) << "the ended run's folder is cleared"; };
  std::vector<Leftover> leftovers;
  struct Named {
    const char* what;
    pid_t (*pid)();
  };
  // Pid 1 and this process are both running, so a command that judged a folder by the number in
  // its name would take it for a live run's. The number is fetched when the leftover is made, and
  // `n` is captured by copy because the loop variable is gone by then.
  for (const Named n : {Named{"an ended process's number", ended_pid}, Named{"pid 1", [] { return pid_t{1}; }},
                        Named{"this process's number", [] { return ::getpid(); }}})
    leftovers.push_back({n.what, [&, n] { pdf_left_in(ended_run(n.pid()) / "0/old"); }, settled});
  // A development build kept a skill's steps in the run's folder itself: its
  // folder stays as it is, nothing of it put in place.
  Tree dev_files;
  leftovers.push_back({"a development build's folder, pid 1",
                       [&] {
                         const fs::path run = ended_run(1);
                         // Here old/ sits directly in the run's folder, without the "0/" level the
                         // other leftovers have.
                         project_a.write(fs::relative(run / "old/zed/SKILL.md", project_a.path()), "z");
                         // The snapshot is shared by the rounds of all three commands, so it
                         // starts empty each time.
                         dev_files.clear();
                         walk_tree(run, "", dev_files);
                       },
                       [&] {
                         Tree now;
                         // ended_run would make a missing folder again, but empty, so a cleared
                         // folder still shows up as a lost zed/SKILL.md.
                         walk_tree(ended_run(1), "", now);
                         EXPECT_EQ(change_lines(tree_changes(dev_files, now)), "<none>");
                         EXPECT_FALSE(fs::exists(canonical("zed")));
                       }});

  Tree live_files;
  leftovers.push_back({"a live run's folder",
                       [&] {
                         // Made by this process and held through the command, unlike the bare
                         // directories ended_run creates.
                         live.emplace(util::WorkArea{staging(), "", true});
                         project_a.write(fs::relative(live->path() / "0/old/zed/SKILL.md", project_a.path()), "z");
                         project_a.write(fs::relative(live->path() / "0/new/zed/SKILL.md", project_a.path()), "n");
                         live_files.clear();
                         walk_tree(live->path(), "", live_files);
                       },
                       [&] {
                         Tree now;
                         walk_tree(live->path(), "", now);
                         EXPECT_EQ(change_lines(tree_changes(live_files, now)), "<none>");
                         EXPECT_FALSE(fs::exists(canonical("zed")));
                         // Dropped after the checks, which still need its path, and before the
                         // next round empties the project.
                         live.reset();
                       }});

  Tree outside;
  leftovers.push_back({"hostile names in old/",
                       [&] {
                         project_b.write("zed/SKILL.md", "b's");
                         project_b.write("old/yak/SKILL.md", "b's");
                         const fs::path run = ended_run(1);
                         // One file name with a backslash in it, not two levels: the C++ literal
                         // "a\\b" is the three characters a\b.
                         project_a.write(fs::relative(run / "0/old/a\\b/SKILL.md", project_a.path()), "x");
                         // A link out of project_a: following it while moving or clearing old/
                         // would change project_b, which the snapshot below would show.
                         fs::create_directory_symlink(project_b.path() / "zed", run / "0/old/zed");
                         outside.clear();
                         walk_tree(project_b.path(), "b", outside);
                       },
                       [&] {
                         Tree now;
                         walk_tree(project_b.path(), "b", now);
                         EXPECT_EQ(change_lines(tree_changes(outside, now)), "<none>");
                         settled();
                       }});

  // Three commands against six leftovers make 18 rounds. Each starts from emptied projects and a
  // fresh install, because `leave` may move the installed pdf away.
  for (const auto& cmd : commands)
    for (const auto& left : leftovers) {
      SCOPED_TRACE(std::string(cmd.what) + " meets " + left.what);
      for (const auto& e : fs::directory_iterator(project_a.path())) fs::remove_all(e.path());
      for (const auto& e : fs::directory_iterator(project_b.path())) fs::remove_all(e.path());
      fs::remove(lock_file());
      serve_install();
      ASSERT_EQ(install_into(project_a).exit, 0);
      left.leave();
      cmd.serve();

      auto r = run(cmd.args);
      EXPECT_EQ(r.exit, 0) << r.err;
      if (cmd.removes) {
        // Where pdf was moved into old/, the canonical folder is missing at the start, so this
        // line is expected only once the old copy is back.
        EXPECT_NE(r.out.find("  [del] canonical: " + canonical().string() + "\n"), std::string::npos) << r.out;
        EXPECT_EQ(skills_in_a(), std::vector<std::string>{});
        EXPECT_EQ(lock_text().find("\"pdf\""), std::string::npos) << lock_text();
      } else {
        EXPECT_NE(project_a.read(".agents/skills/pdf/SKILL.md").value_or("").find("quarn-repo: o/g/r"),
                  std::string::npos);
        // The exact list also shows that no name from a leftover, such as zed, was put among the
        // skills.
        EXPECT_EQ(skills_in_a(), std::vector<std::string>{"pdf"});
        EXPECT_TRUE(fs::is_symlink(project_a.path() / ".claude/skills/pdf"));
      }
      left.check();
    }
}

// The empty staging folder removed over and over (as each run's end does):
// runs at once each still make their folder in it, and every skill lands.
TEST_F(SkillWorkFolder, InstallsAtOnceAllLandWhileTheEmptyStagingFolderIsRemovedInALoop) {
  // The expected list of s0 to s3 below is written out, so it must change along with kSkills.
  constexpr int kSkills = 4, kRounds = 3;
  std::string entries;
  fake.on("GET", "/o/g/r/-/releases/latest", Reply{.body = R"({"tag_name":"v1"})"});
  for (int i = 0; i < kSkills; ++i) {
    const std::string name = "s" + std::to_string(i);
    entries +=
        std::string(i ? "," : "") + R"({"name":")" + name + R"(","path":"skills/)" + name + R"(","type":"tree"})";
    fake.on(
        "GET", "/o/g/r/-/git/contents/skills/" + name,
        Reply{.body = R"({"entries":[{"name":"SKILL.md","path":"skills/)" + name + R"(/SKILL.md","type":"blob"}]})"});
    fake.on("GET", "/o/g/r/-/git/raw/v1/skills/" + name + "/SKILL.md",
            Reply{.body = "---\nname: " + name + "\ndescription: d\n---\n", .content_type = "text/plain"});
  }
  fake.on("GET", "/o/g/r/-/git/contents/skills", Reply{.body = R"({"entries":[)" + entries + "]}"});
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    for (const auto& e : fs::directory_iterator(project_a.path())) fs::remove_all(e.path());
    fs::remove(lock_file());
    fs::create_directories(project_a.path() / ".agents");
    std::atomic<bool> stop{false};
    // Counts the four installs and the remover, so that all five begin together. A latch cannot be
    // used twice, hence a new one per round.
    std::latch start(kSkills + 1);
    // rmdir fails on a folder that is not empty, so this loop cannot take a run's folder away. It
    // can strike between the making of the staging folder and of a run's folder in it.
    std::thread remover([&] {
      start.arrive_and_wait();
      while (!stop) ::rmdir(staging().c_str());
    });
    // Sized before the threads start: each writes only its own element, so no lock is needed.
    std::vector<HandlerResult> results(kSkills);
    std::vector<std::thread> runs;
    for (int i = 0; i < kSkills; ++i)
      runs.emplace_back([&, i] {
        start.arrive_and_wait();
        results[i] = run(
            {"skill", "install", "o/g/r", "s" + std::to_string(i), "--dir", project_a.str(), "--agent", "claude-code"});
      });
    // The installs are joined first so that the remover works against them to the end. It loops
    // until `stop` is set, so joining it earlier would hang.
    for (auto& t : runs) t.join();
    stop = true;
    remover.join();
    for (const auto& r : results) EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(skills_in_a(), (std::vector<std::string>{"s0", "s1", "s2", "s3"}));
    // An entry missing here would mean that one run's write to the lock file had overwritten
    // another's.
    for (int i = 0; i < kSkills; ++i)
      EXPECT_NE(lock_text().find("\"s" + std::to_string(i) + "\": {"), std::string::npos) << lock_text();
    // A run's folder left behind would keep the staging folder in place, as rmdir refuses it.
    EXPECT_FALSE(fs::exists(staging()));
  }
}

}  // namespace
}  // namespace quarn::test
