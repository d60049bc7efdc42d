// install and update against the shared lock file: an entry that changed
// while a run downloaded is not replaced, the file is read and written a
// fixed number of times whatever the number of skills, and a write that
// would outgrow what a read accepts is refused before the first change.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "skill_fixture.h"
#include "skills/agents.h"
#include "skills/installer.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

class SkillLock : public SkillRepoTest {
 protected:
  // The skills listing (pdf, and `other` when asked), the latest ref v1 and
  // pdf's files; `held`: pdf's SKILL.md is left to a HeldRun.
  void serve(bool held, const std::string& sha = "s1", bool with_other = false) {
    std::string entries = R"({"name":"pdf","path":"skills/pdf","type":"tree"})";
    if (with_other) entries += R"(,{"name":"other","path":"skills/other","type":"tree"})";
    fake.on("GET", "/o/g/r/-/git/contents/skills", Reply{.body = R"({"entries":[)" + entries + "]}"}).optional();
    serve_update(sha, held);
  }
  void serve_other() {
    fake.on("GET", "/o/g/r/-/git/contents/skills/other",
            Reply{.body = R"({"entries":[{"name":"SKILL.md","path":"skills/other/SKILL.md","type":"blob"}]})"});
    fake.on("GET", "/o/g/r/-/git/raw/v1/skills/other/SKILL.md",
            Reply{.body = "---\nname: other\ndescription: d\n---\n", .content_type = "text/plain"});
  }
  // pdf at v0, for an install pinned there.
  void serve_v0() {
    fake.on("GET", "/o/g/r/-/git/raw/v0/skills/pdf/SKILL.md", Reply{.body = kPdfSkillMd, .content_type = "text/plain"});
    fake.on("GET", "/o/g/r/-/git/raw/v0/skills/pdf/notes.txt", Reply{.body = "old", .content_type = "text/plain"});
  }
  void start_afresh() {
    for (const auto& e : fs::directory_iterator(project_a.path())) fs::remove_all(e.path());
    fs::remove(lock_file());
  }
  std::vector<std::string> in_a(std::vector<std::string> args) const {
    for (const char* x : {"--dir", "", "--agent", "claude-code,cursor"}) args.emplace_back(x);
    args[args.size() - 3] = project_a.str();
    return args;
  }
};

// A skill whose entry appeared, went or changed in any member while this run
// downloaded is passed over: its folders and its entry stay as the other run
// or tool left them, and the run ends with an error after its summary.
TEST_F(SkillLock, AnEntryThatChangedWhileThisRunDownloadedIsPassedOver) {
  const std::string changed = "  ⚠ lockfile 中 'pdf' 的记录其间已被改动，不写回，跳过\n";
  struct Case {
    const char* what;
    bool installed_first;
    std::vector<std::string> held;  // the run held at pdf's SKILL.md
    std::function<void()> meanwhile;
    std::string line;          // what the held run prints for pdf
    std::string skill_md_has;  // what the SKILL.md in place holds afterwards
  };
  const std::vector<Case> cases = {
      {"update, meanwhile a forced install pins another ref",
       true,
       {"skill", "update", "pdf"},
       [&] {
         serve_v0();
         auto r = run(in_a({"skill", "install", "o/g/r", "pdf", "--pin", "v0", "--force"}));
         EXPECT_EQ(r.exit, 0) << r.err;
       },
       changed,
       "quarn-pinned: v0"},
      {"forced install, meanwhile another forced install pins another ref",
       true,
       {"skill", "install", "o/g/r", "pdf", "--force"},
       [&] {
         serve_v0();
         auto r = run(in_a({"skill", "install", "o/g/r", "pdf", "--pin", "v0", "--force"}));
         EXPECT_EQ(r.exit, 0) << r.err;
       },
       changed,
       "quarn-pinned: v0"},
      {"update, meanwhile another tool adds a member to the entry",
       true,
       {"skill", "update", "pdf"},
       [&] {
         std::string lock = lock_text();
         lock.insert(lock.find("\"files\""), "\"note\": \"theirs\", ");
         home.write(".agents/.skill-lock.json", lock);
       },
       changed,
       "quarn-ref: v1"},
      {"install, meanwhile another tool records the name",
       false,
       {"skill", "install", "o/g/r", "pdf"},
       [&] { home.write(".agents/.skill-lock.json", R"({"version":3,"skills":{"pdf":{"sourceType":"github"}}})"); },
       "  ⚠ lockfile 中其间出现了 'pdf' 的记录，不覆盖，跳过\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start_afresh();
    if (c.installed_first) {
      serve(false);
      ASSERT_EQ(install_into(project_a).exit, 0);
    }
    // The remote SKILL.md changed, so an update has work to do; its download waits.
    serve(true, "s9");
    HeldRun held(
        fake, "/o/g/r/-/git/raw/v1/skills/pdf/SKILL.md", kPdfSkillMd,
        [this](std::vector<std::string> a) { return run(std::move(a)); }, in_a(c.held));
    ASSERT_TRUE(held.reached());
    c.meanwhile();
    const std::string lock_meanwhile = lock_text();
    const Tree disk_meanwhile = snapshot();

    auto r = held.finish();
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_EQ(r.err, c.held[1] == "update" ? "错误: 1 个 skill 因其间 lockfile 中的记录有变动而跳过，未更新\n\n"
                                           : "错误: 1 个 skill 因其间 lockfile 中的记录有变动而跳过，未安装\n\n");
    EXPECT_NE(r.out.find("  [download] "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("✓ updated"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("✓ installed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.held[1] == "update" ? "🎉 updated 0 skill(s) / 0 files; up-to-date 0"
                                               : "🎉 installed 0 skill(s) / 0 files"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(lock_text(), lock_meanwhile) << "the entry is not written back";
    EXPECT_EQ(change_lines(tree_changes(disk_meanwhile, snapshot())), "<none>") << "nor the folders replaced";
    if (!c.skill_md_has.empty())
      EXPECT_NE(project_a.read(".agents/skills/pdf/SKILL.md").value_or("").find(c.skill_md_has), std::string::npos);
  }
}

// Runs at once of different skills each end with their own outcome, and keep
// each other's entries.
TEST_F(SkillLock, AnUpdateAndAnInstallOfAnotherSkillAtOnceKeepEachOthersEntries) {
  serve(false, "s1", true);
  ASSERT_EQ(install_into(project_a).exit, 0);
  serve(true, "s9", true);
  serve_other();
  HeldRun update(
      fake, "/o/g/r/-/git/raw/v1/skills/pdf/SKILL.md", kPdfSkillMd,
      [this](std::vector<std::string> a) { return run(std::move(a)); }, in_a({"skill", "update", "pdf"}));
  ASSERT_TRUE(update.reached());
  auto other = run(in_a({"skill", "install", "o/g/r", "other"}));
  EXPECT_EQ(other.exit, 0) << other.err;
  auto r = update.finish();
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("  ✓ updated\n"), std::string::npos) << r.out;
  const std::string lock = lock_text();
  EXPECT_NE(lock.find("\"other\": {"), std::string::npos) << lock;
  EXPECT_NE(lock.find("\"sha\": \"s9\""), std::string::npos) << lock;
}

// What a run killed (kill -9) between two skills of its second half leaves:
// the skills it moved in are in place without their entries (the lock file
// is written once, at the end), and the skills it had staged wait in its run
// folder. The next install of the same skills takes its own folders over
// (they carry its stamp), clears the dead run's staging and records them.
TEST_F(SkillLock, TheNextRunCompletesWhatARunKilledBetweenSkillsLeft) {
  serve(false);
  const auto agents = std::vector<const skills::AgentSpec*>{skills::find_agent_by_id("claude-code"),
                                                            skills::find_agent_by_id("cursor")};
  const skills::AgentFolderPolicy policy{.origin = {.repo = "o/g/r", .skill_path = "skills/pdf/SKILL.md"}};
  const std::string stamped =
      "---\nname: pdf\ndescription: d\nmetadata:\n  quarn-repo: o/g/r\n  quarn-path: "
      "skills/pdf/SKILL.md\n---\n";
  {
    skills::StagedSkill staged =
        skills::stage_install_files({{"SKILL.md", stamped, "s1"}}, project_a.path(), "pdf", agents, policy);
    skills::install_staged(staged, agents, false, policy);
  }
  // The run folder of a process that is gone, with a skill it had staged.
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ASSERT_GT(dead, 0);
  ::waitpid(dead, nullptr, 0);
  const fs::path staging = project_a.path() / ".agents/.quarnctl-staging";
  project_a.write(".agents/.quarnctl-staging/" + std::to_string(dead) + "-0000abcd/0/new/zed/SKILL.md", "staged");
  ASSERT_EQ(lock_text(), "<none>");

  auto r = install_into(project_a);
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(lock_text().find("\"pdf\": {"), std::string::npos) << lock_text();
  EXPECT_NE(project_a.read(".agents/skills/pdf/notes.txt"), std::nullopt) << "the files of this run";
  EXPECT_FALSE(fs::exists(staging)) << "the dead run's staging is cleared";
  EXPECT_FALSE(fs::exists(project_a.path() / ".agents/skills/zed")) << "and not put in place";
}

// What inotify reports on the lock file's folder: opens of the file (reads)
// and files moved onto its name (writes).
class LockFileWatch {
 public:
  explicit LockFileWatch(const fs::path& lock) : name_(lock.filename().string()) {
    fs::create_directories(lock.parent_path());
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) ::inotify_add_watch(fd_, lock.parent_path().c_str(), IN_OPEN | IN_MOVED_TO);
  }
  ~LockFileWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  // The reads and writes since the last call (the events of a finished run
  // are all queued by the time it returns).
  std::pair<int, int> take() {
    int reads = 0, writes = 0;
    alignas(inotify_event) char buf[65536];
    for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) {
      for (char* p = buf; p < buf + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        if (e->len && name_ == e->name) {
          reads += (e->mask & IN_OPEN) != 0;
          writes += (e->mask & IN_MOVED_TO) != 0;
        }
        p += sizeof(inotify_event) + e->len;
      }
    }
    return {reads, writes};
  }

 private:
  std::string name_;
  int fd_ = -1;
};

// A repository of `n` skills s0… (one SKILL.md each, listing sha `sha`).
void serve_many(FakePlatform& fake, int n, const std::string& sha) {
  std::string entries;
  fake.on("GET", "/o/g/r/-/releases/latest", Reply{.body = R"({"tag_name":"v1"})"});
  for (int i = 0; i < n; ++i) {
    const std::string name = "s" + std::to_string(i);
    entries +=
        std::string(i ? "," : "") + R"({"name":")" + name + R"(","path":"skills/)" + name + R"(","type":"tree"})";
    fake.on("GET", "/o/g/r/-/git/contents/skills/" + name,
            Reply{.body = R"({"entries":[{"name":"SKILL.md","path":"skills/)" + name +
                          R"(/SKILL.md","type":"blob","sha":")" + sha + R"("}]})"});
    fake.on("GET", "/o/g/r/-/git/raw/v1/skills/" + name + "/SKILL.md",
            Reply{.body = "---\nname: " + name + "\ndescription: d\n---\n", .content_type = "text/plain"});
  }
  fake.on("GET", "/o/g/r/-/git/contents/skills", Reply{.body = R"({"entries":[)" + entries + "]}"}).optional();
}

TEST_F(SkillLock, TheLockFileIsReadAndWrittenAFixedNumberOfTimesWhateverTheNumberOfSkills) {
  LockFileWatch watch(lock_file());
  ASSERT_TRUE(watch.ok()) << std::strerror(errno);
  std::vector<std::pair<int, int>> installs, updates;
  for (int n : {1, 7}) {
    SCOPED_TRACE(n);
    start_afresh();
    serve_many(fake, n, "a");
    watch.take();
    auto r = run(in_a({"skill", "install", "o/g/r"}));
    ASSERT_EQ(r.exit, 0) << r.err;
    installs.push_back(watch.take());
    serve_many(fake, n, "b");
    auto u = run(in_a({"skill", "update", "--all"}));
    ASSERT_EQ(u.exit, 0) << u.err;
    EXPECT_NE(u.out.find("🎉 updated " + std::to_string(n) + " skill(s)"), std::string::npos) << u.out;
    updates.push_back(watch.take());
  }
  EXPECT_EQ(installs[0].second, 1) << "one write";
  EXPECT_EQ(updates[0].second, 1) << "one write";
  EXPECT_EQ(installs[1], installs[0]) << "reads and writes of 7 skills, of 1 skill";
  EXPECT_EQ(updates[1], updates[0]) << "reads and writes of 7 skills, of 1 skill";
}

// Another tool's lock file just below the bound a read accepts: a write that
// would take it past the bound would lock every later run out. It is refused
// under the lock with the reader's cause, before anything changes.
TEST_F(SkillLock, AWriteThatWouldOutgrowTheReadBoundIsRefusedBeforeTheFirstChange) {
  constexpr std::size_t kBound = std::size_t{64} << 20;
  // Laid out as this program writes it, so that a write keeps its size.
  auto padded = [&](const std::string& own, std::size_t slack) {
    const std::string head = "{\n  \"version\": 3,\n  \"skills\": {\n" + own + "    \"theirs\": {\n      \"pad\": \"",
                      tail = "\",\n      \"sourceType\": \"github\"\n    }\n  }\n}";
    return head + std::string(kBound - slack - head.size() - tail.size(), 'x') + tail;
  };
  const std::string refusal = "原子重命名 lockfile 失败：" + lock_file().string() + ": 无法写入文件 " +
                              lock_file().string() + ": 文件超过 67108864 字节";
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"install", {"skill", "install", "o/g/r", "pdf"}},
      {"update", {"skill", "update", "pdf", "--force"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start_afresh();
    std::string own;
    std::size_t slack = 300;  // an install adds a whole entry
    if (c.args[1] == "update") {
      serve(false);
      ASSERT_EQ(install_into(project_a).exit, 0);
      // The entry as written, moved into the padded file, its record of
      // notes.txt left out: the update brings it back, and so grows the file.
      std::string lock = lock_text();
      const auto item = lock.find("\"path\": \"notes.txt\"");
      ASSERT_NE(item, std::string::npos) << lock;
      const auto start = lock.rfind(",\n        {", item), end = lock.find("\n        }", item) + 10;
      lock.erase(start, end - start);
      const auto from = lock.find("    \"pdf\"");
      own = lock.substr(from, lock.find("\n    }", from) + 6 - from) + ",\n";
      slack = 40;
    }
    home.write(".agents/.skill-lock.json", padded(own, slack));
    serve(false);
    const Tree before = snapshot();

    auto r = run(in_a(c.args));
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find(refusal), std::string::npos) << r.err.substr(0, 400);
    EXPECT_EQ(change_lines(tree_changes(before, snapshot())), "<none>");
    EXPECT_EQ(run({"skill", "list"}).exit, 0) << "later runs still read the file";
  }
}

}  // namespace
}  // namespace quarn::test
