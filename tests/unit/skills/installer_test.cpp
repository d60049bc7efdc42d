// Putting a skill on disk: canonical folder, agent links and copies, and the
// refusals that keep files inside the base.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "skills/agents.h"
#include "skills/installer.h"
#include "support/run_cli.h"
#include "support/run_folders.h"
#include "util/error.h"
#include "util/folder_swap.h"
#include "util/run_folder.h"
#include "util/test_seams.h"

namespace quarn::skills {
namespace {

namespace fs = std::filesystem;
using test::ended_pid;

// A SKILL.md carrying this program's stamp for `repo` and `path`.
std::string stamped_md(const std::string& repo, const std::string& path, const std::string& body = "body") {
  return "---\nname: s\nmetadata:\n  quarn-repo: " + repo + "\n  quarn-path: " + path + "\n---\n" + body + "\n";
}

// Installing o/g/r's skill `name`: its stamp, which its canonical folder carries.
AgentFolderPolicy of_skill(const std::string& name, AgentFolderPolicy policy = {}) {
  policy.origin = {"o/g/r", "skills/" + name + "/SKILL.md"};
  return policy;
}
std::string md_of(const std::string& name, const std::string& body) {
  return stamped_md("o/g/r", "skills/" + name + "/SKILL.md", body);
}

class Installer : public ::testing::Test {
 protected:
  Installer() { util::seams::set_wait(util::Wait::InstallRetry, util::seams::no_wait); }
  std::vector<const AgentSpec*> agents(std::initializer_list<const char*> ids) {
    std::vector<const AgentSpec*> out;
    for (const char* id : ids) out.push_back(find_agent_by_id(id));
    return out;
  }
  std::string error_of(const std::vector<FetchedSkillFile>& files, std::string_view name,
                       std::initializer_list<const char*> ids, AgentFolderPolicy policy = {}) {
    try {
      install_files(files, base.path(), name, agents(ids), false, policy);
    } catch (const Error& e) {
      return e.message();
    }
    return "<installed>";
  }
  test::TempDir base;
};

TEST_F(Installer, WritesOnceAndLinksForEachAgent) {
  // What an older install left.
  base.write(".agents/skills/pdf/SKILL.md", md_of("pdf", "older"));
  base.write(".agents/skills/pdf/old.txt", "gone after reinstall");
  std::vector<FetchedSkillFile> files = {{"SKILL.md", md_of("pdf", "new"), "s"}, {"scripts//run.sh", "echo", "t"}};
  auto targets = install_files(files, base.path(), "pdf", agents({"claude-code", "cursor"}), false, of_skill("pdf"));
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_FALSE(targets[0].shared);
  EXPECT_TRUE(targets[1].shared) << "cursor reads the canonical folder itself";
  const fs::path canonical = base.path() / ".agents/skills/pdf";
  EXPECT_EQ(*base.read(".agents/skills/pdf/scripts/run.sh"), "echo");
  EXPECT_FALSE(fs::exists(canonical / "old.txt"));
  EXPECT_EQ(fs::read_symlink(base.path() / ".claude/skills/pdf"), canonical);
  EXPECT_EQ(fs::status(canonical / "scripts/run.sh").permissions() & fs::perms::owner_exec, fs::perms::none);

  // Copy mode turns the link into a real folder; the next link install
  // replaces that copy again (it was this program's).
  install_files(files, base.path(), "pdf", agents({"claude-code"}), true, of_skill("pdf"));
  EXPECT_FALSE(fs::is_symlink(base.path() / ".claude/skills/pdf"));
  EXPECT_EQ(*base.read(".claude/skills/pdf/SKILL.md"), md_of("pdf", "new"));
  install_files(files, base.path(), "pdf", agents({"claude-code"}), false,
                of_skill("pdf", {.force = false, .copied_by_us = {"claude-code"}}));
  EXPECT_TRUE(fs::is_symlink(base.path() / ".claude/skills/pdf"));
}

TEST_F(Installer, RefusesNamesAndPathsThatLeaveTheFolder) {
  std::vector<FetchedSkillFile> ok = {{"SKILL.md", "x", ""}};
  for (const char* name : {"", "a/b", "a\\b", ".", ".."})
    EXPECT_NE(error_of(ok, name, {"claude-code"}).find("拒绝安装防路径穿越"), std::string::npos) << name;
  for (const char* path : {"../evil", "a/../../evil", "/etc/passwd", "./x"})
    EXPECT_NE(error_of({{path, "x", ""}}, "s", {"claude-code"}).find("拒绝安装防路径穿越"), std::string::npos) << path;
  EXPECT_FALSE(fs::exists(base.path() / ".agents")) << "nothing written before the refusal";
}

TEST_F(Installer, LinkedParentsMayNotCarryFilesOutOfTheBase) {
  test::TempDir elsewhere;
  fs::create_directories(base.path() / ".claude");
  fs::create_directory_symlink(elsewhere.path(), base.path() / ".claude/skills");
  std::string e = error_of({{"SKILL.md", "x", ""}}, "s", {"claude-code"});
  EXPECT_NE(e.find("符号链接"), std::string::npos) << e;
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

TEST_F(Installer, ForeignAgentFoldersNeedForce) {
  base.write(".claude/skills/s/mine.txt", "hand-made");
  std::vector<FetchedSkillFile> files = {{"SKILL.md", "x", ""}};
  std::string e = error_of(files, "s", {"claude-code"});
  EXPECT_NE(e.find("不是 quarnctl 创建的"), std::string::npos) << e;
  EXPECT_EQ(*base.read(".claude/skills/s/mine.txt"), "hand-made");
  EXPECT_FALSE(fs::exists(base.path() / ".agents/skills/s")) << "refused before anything changed";

  install_files(files, base.path(), "s", agents({"claude-code"}), false, {.force = true, .copied_by_us = {}});
  EXPECT_TRUE(fs::is_symlink(base.path() / ".claude/skills/s"));

  // A dangling link of ours is simply replaced.
  fs::remove_all(base.path() / ".agents/skills/s");
  install_files(files, base.path(), "s", agents({"claude-code"}), false);
  EXPECT_EQ(*base.read(".claude/skills/s/SKILL.md"), "x");
}

TEST_F(Installer, LinksFromARelativeBaseLeadToTheCanonicalFolder) {
  struct Cwd {
    fs::path old = fs::current_path();
    ~Cwd() { fs::current_path(old); }
  } restore;
  fs::current_path(base.path());
  for (const char* rel : {"rel/base", "./dot/base", "deep/a/b/c"}) {
    SCOPED_TRACE(rel);
    auto targets = install_files({{"SKILL.md", "x", ""}}, rel, "s", agents({"claude-code", "tabnine-cli"}), false);
    for (const auto& t : targets) {
      EXPECT_TRUE(fs::is_symlink(t.path)) << t.path;
      EXPECT_EQ(base.read((fs::path(rel) / t.agent->project_skills_dir / "s/SKILL.md").lexically_normal().string())
                    .value_or("<dangling>"),
                "x");
    }
    // From elsewhere too: the link does not depend on the working folder.
    fs::current_path("/");
    EXPECT_TRUE(fs::exists(base.path() / rel / ".claude/skills/s/SKILL.md"));
    fs::current_path(base.path());
  }
}

TEST_F(Installer, RemoveTakesLinksNotTheirTargets) {
  install_files({{"SKILL.md", "x", ""}}, base.path(), "s", agents({"claude-code"}), false);
  auto link = base.path() / ".claude/skills/s";
  EXPECT_EQ(remove_installed_path(link).kind, RemoveOutcome::Deleted);
  EXPECT_TRUE(fs::exists(base.path() / ".agents/skills/s/SKILL.md"));
  EXPECT_EQ(remove_installed_path(link).kind, RemoveOutcome::Missing);
  EXPECT_EQ(remove_installed_path(base.path() / ".agents/skills/s").kind, RemoveOutcome::Deleted);
}

TEST_F(Installer, ProjectBaseIsTheWorkTreeRoot) {
  base.write("repo/.git/HEAD", "ref: x");
  fs::create_directories(base.path() / "repo/a/b");
  auto old = fs::current_path();
  fs::current_path(base.path() / "repo/a/b");
  EXPECT_EQ(fs::canonical(resolve_install_base({InstallScope::Project, {}})), fs::canonical(base.path() / "repo"));
  fs::current_path(base.path());
  EXPECT_EQ(fs::canonical(resolve_install_base({InstallScope::Project, {}})), fs::canonical(base.path()));
  fs::current_path(old);
}

// Every folder move the installer makes, through its seam; the moves that
// `fail` picks fail as if something held the folder open. On a file system
// that cannot exchange (`exchanges` false), every exchange fails as such a
// file system fails it.
class MoveSpy {
 public:
  explicit MoveSpy(std::function<bool(const fs::path& from, const fs::path& to)> fail = {}, bool exchanges = true)
      : fail_(std::move(fail)) {
    util::seams::set_install_renamer([this, exchanges](util::FolderMove how, const fs::path& from, const fs::path& to) {
      moves.emplace_back(from, to);
      if (how == util::FolderMove::Exchange && !exchanges) return std::make_error_code(std::errc::invalid_argument);
      if (fail_ && fail_(from, to)) return std::make_error_code(std::errc::device_or_resource_busy);
      return util::system_move(how, from, to);
    });
  }
  ~MoveSpy() { util::seams::set_install_renamer(nullptr); }
  std::vector<std::pair<fs::path, fs::path>> moves;

 private:
  std::function<bool(const fs::path&, const fs::path&)> fail_;
};

// The files below `dir` (relative, "/"-separated) with their bytes.
std::map<std::string, std::string> files_below(const fs::path& dir) {
  std::map<std::string, std::string> out;
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    out[fs::relative(e.path(), dir).generic_string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return out;
}

bool below(const fs::path& p, const fs::path& dir) {
  auto rel = p.lexically_relative(dir);
  return !rel.empty() && *rel.begin() != "..";
}

TEST_F(Installer, CopiesAreStagedOutsideEverySkillsFolderAndLeaveNothingBehind) {
  const std::vector<FetchedSkillFile> files = {{"SKILL.md", md_of("s", "v1"), ""}, {"d/e.txt", "e", ""}};
  install_files(files, base.path(), "s", agents({"claude-code"}), false, of_skill("s"));
  MoveSpy spy;
  install_files({{"SKILL.md", md_of("s", "v2"), ""}}, base.path(), "s", agents({"claude-code"}), false, of_skill("s"));
  const fs::path canonical = base.path() / ".agents/skills/s";
  ASSERT_FALSE(spy.moves.empty());
  for (const auto& [from, to] : spy.moves)
    for (const fs::path& p : {from, to}) {
      if (p == canonical) continue;
      EXPECT_TRUE(below(p, base.path() / ".agents/.quarnctl-staging")) << p;
      // No tool reads a skill from there: it is in no agent's skills folder.
      EXPECT_TRUE(std::none_of(agent_table().begin(), agent_table().end(), [&](const AgentSpec& a) {
        return below(p, base.path() / a.project_skills_dir);
      })) << p;
    }
  EXPECT_EQ(files_below(canonical), (std::map<std::string, std::string>{{"SKILL.md", md_of("s", "v2")}}));
  std::vector<std::string> in_agents;
  for (const auto& e : fs::directory_iterator(base.path() / ".agents")) in_agents.push_back(e.path().filename());
  EXPECT_EQ(in_agents, std::vector<std::string>{"skills"}) << "the staging folder goes once the run is done";
}

TEST_F(Installer, WhenTheNewFolderCannotTakeItsPlaceTheOldOneIsPutBack) {
  install_files({{"SKILL.md", md_of("s", "v1"), ""}, {"a.txt", "a", ""}}, base.path(), "s", agents({"claude-code"}),
                false, of_skill("s"));
  const fs::path canonical = base.path() / ".agents/skills/s";
  const auto installed = files_below(canonical);
  struct Case {
    const char* what;
    bool exchanges;  // the file system swaps the two folders in one step
    bool put_back_fails;
  };
  for (const Case c : {Case{"swapped in one step", true, false}, Case{"no swap: the put-back works", false, false},
                       Case{"no swap: the put-back fails too", false, true}}) {
    SCOPED_TRACE(c.what);
    // Every attempt of the new copy (the one holding v2) to take the
    // canonical folder's place fails, and with it the put-back when asked.
    MoveSpy spy(
        [&](const fs::path& from, const fs::path& to) {
          return to == canonical && (c.put_back_fails || files_below(from)["SKILL.md"] == md_of("s", "v2"));
        },
        c.exchanges);
    std::string err;
    try {
      install_files({{"SKILL.md", md_of("s", "v2"), ""}}, base.path(), "s", agents({"claude-code"}), false,
                    of_skill("s"));
    } catch (const Error& e) {
      err = e.message();
    }
    EXPECT_TRUE(err.starts_with("原子重命名失败（已重试 6 次）：")) << err;
    if (!c.put_back_fails) {
      EXPECT_EQ(files_below(canonical), installed);
      EXPECT_EQ(*base.read(".claude/skills/s/a.txt"), "a") << "the link leads to the skill again";
      EXPECT_FALSE(fs::exists(base.path() / ".agents/.quarnctl-staging"));
    } else {
      // Not lost: the old copy waits where a later run puts it back.
      EXPECT_FALSE(fs::exists(canonical));
      EXPECT_EQ(files_below(base.path() / ".agents/.quarnctl-staging").size(), installed.size());
      fs::path old;
      for (const auto& e : fs::recursive_directory_iterator(base.path() / ".agents/.quarnctl-staging"))
        if (e.path().filename() == "s") old = e.path();
      ASSERT_FALSE(old.empty());
      EXPECT_EQ(files_below(old), installed);
    }
  }
  // Its run over, the next run puts the old copy back.
  recover_staging(base.path());
  EXPECT_EQ(files_below(canonical), installed);
  EXPECT_FALSE(fs::exists(base.path() / ".agents/.quarnctl-staging"));
}

// An update never leaves a moment without the skill's folder, nor without an
// agent's copy of it: at every move the installer makes, before and after it,
// both are there, whole, and are the old or the new version.
TEST_F(Installer, ASkillsFolderIsThereAtEveryMoveOfAnUpdate) {
  const fs::path canonical = base.path() / ".agents/skills/s";
  const fs::path copy = base.path() / ".claude/skills/s";
  const AgentFolderPolicy ours = of_skill("s", {.force = false, .copied_by_us = {"claude-code"}});
  install_files({{"SKILL.md", md_of("s", "v1"), ""}, {"a.txt", "a1", ""}}, base.path(), "s", agents({"claude-code"}),
                true, ours);
  const std::map<std::string, std::string> v1 = {{"SKILL.md", md_of("s", "v1")}, {"a.txt", "a1"}};
  const std::map<std::string, std::string> v2 = {{"SKILL.md", md_of("s", "v2")}, {"b.txt", "b2"}};
  std::vector<std::string> faults;
  std::size_t moves = 0;
  auto look = [&](const char* when) {
    for (const fs::path& dir : {canonical, copy}) {
      const auto now = files_below(dir);
      if (!fs::is_directory(fs::symlink_status(dir)) || (now != v1 && now != v2))
        faults.push_back(fmt::format("{} move {}: {} is {}", when, moves, dir.string(),
                                     fs::exists(fs::symlink_status(dir)) ? "partial" : "missing"));
    }
  };
  util::seams::set_install_renamer([&](util::FolderMove how, const fs::path& from, const fs::path& to) {
    ++moves;
    look("before");
    const auto ec = util::system_move(how, from, to);
    look("after");
    return ec;
  });
  install_files({{"SKILL.md", md_of("s", "v2"), ""}, {"b.txt", "b2", ""}}, base.path(), "s", agents({"claude-code"}),
                true, ours);
  util::seams::set_install_renamer(nullptr);
  EXPECT_EQ(faults, std::vector<std::string>{});
  EXPECT_EQ(moves, 2u) << "one move for the skill, one for the agent's copy";
  EXPECT_EQ(files_below(canonical), v2);
  EXPECT_EQ(files_below(copy), v2);
  EXPECT_FALSE(fs::exists(staging_root(base.path())));
}

// What is written to standard error (fd 2) while it lives.
class CapturedStderr {
 public:
  CapturedStderr() : saved_(::dup(2)) {
    std::FILE* f = std::tmpfile();
    fd_ = ::dup(::fileno(f));
    std::fclose(f);
    ::dup2(fd_, 2);
  }
  ~CapturedStderr() {
    ::dup2(saved_, 2);
    ::close(saved_);
    ::close(fd_);
  }
  std::string text() const {
    std::string out;
    char buf[4096];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(fd_, buf, sizeof buf, at);
      if (n <= 0) return out;
      out.append(buf, static_cast<std::size_t>(n));
      at += n;
    }
  }

 private:
  int saved_ = -1;
  int fd_ = -1;
};

// A run folder below the staging folder named for `pid`, made as a run that
// has ended leaves it (no lock held on it).
fs::path ended_run(const fs::path& base, pid_t pid, std::string_view hex = "0000abcd") {
  const fs::path run = staging_root(base) / fmt::format("{}-{}", pid, hex);
  fs::create_directories(run);
  return run;
}

// What a run killed between its two moves leaves in a step folder: the skill
// only in its old copy, the new copy partial.
TEST_F(Installer, AnEndedRunsOldCopyGoesBackWhateverThePidInItsName) {
  struct Case {
    const char* what;
    pid_t pid;
    const char* step;
  };
  const std::vector<Case> cases = {
      {"an ended process's number", ended_pid(), "0"},
      {"pid 1", 1, "0"},
      {"this process's number", ::getpid(), "3"},
      {"a live process's number", ::getppid(), "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(base.path() / ".agents");
    const fs::path step = ended_run(base.path(), c.pid) / c.step;
    base.write(fs::relative(step / "old/s/SKILL.md", base.path()), "old s");
    base.write(fs::relative(step / "new/s/part.txt", base.path()), "partial");
    // Killed after both moves: t is in place, its old copy not yet removed.
    base.write(".agents/skills/t/SKILL.md", "new t");
    base.write(fs::relative(step / "old/t/SKILL.md", base.path()), "old t");
    recover_staging(base.path());
    EXPECT_EQ(files_below(base.path() / ".agents/skills"),
              (std::map<std::string, std::string>{{"s/SKILL.md", "old s"}, {"t/SKILL.md", "new t"}}));
    EXPECT_FALSE(fs::exists(staging_root(base.path())));
  }
}

// A development build kept a skill's steps in the run's folder itself: such a
// folder is no step's, and stays as it is, its old copies not put back.
TEST_F(Installer, ADevelopmentBuildsRunFolderIsLeftAsItIs) {
  for (const pid_t pid : {ended_pid(), pid_t{1}, ::getpid()}) {
    SCOPED_TRACE(pid);
    fs::remove_all(base.path() / ".agents");
    const fs::path run = ended_run(base.path(), pid);
    base.write(fs::relative(run / "old/s/SKILL.md", base.path()), "old s");
    base.write(fs::relative(run / "new/s/part.txt", base.path()), "partial");
    base.write(fs::relative(run / "0/old/t/SKILL.md", base.path()), "old t");
    const auto before = files_below(run);
    recover_staging(base.path());
    install_files({{"SKILL.md", "other", ""}}, base.path(), "other", agents({"cursor"}), false);
    EXPECT_EQ(files_below(run), before);
    EXPECT_FALSE(fs::exists(base.path() / ".agents/skills/s"));
    EXPECT_FALSE(fs::exists(base.path() / ".agents/skills/t"));
  }
}

// A live run's folder (this process's own, staged skills included) is left
// as it is, whatever it holds; only ended runs' folders are settled.
TEST_F(Installer, ALiveRunsFolderIsLeftAlone) {
  fs::create_directories(base.path() / ".agents");
  util::RunFolder live({staging_root(base.path()), "", true});
  base.write(fs::relative(live.path() / "0/old/u/SKILL.md", base.path()), "u");
  StagedSkill staged = stage_install_files({{"SKILL.md", md_of("pdf", "new"), ""}}, base.path(), "pdf",
                                           agents({"claude-code"}), of_skill("pdf"));
  base.write(".agents/.quarnctl-staging/notes.txt", "mine");
  const auto before = files_below(staging_root(base.path()));

  install_files({{"SKILL.md", "other", ""}}, base.path(), "other", agents({"cursor"}), false);
  EXPECT_EQ(files_below(staging_root(base.path())), before);
  EXPECT_FALSE(fs::exists(base.path() / ".agents/skills/u"));
  install_staged(staged, agents({"claude-code"}), false, of_skill("pdf"));
  EXPECT_EQ(base.read(".agents/skills/pdf/SKILL.md"), md_of("pdf", "new"));
}

// An old copy that cannot go back now is not deleted with its run's folder:
// it stays, with a warning, and a later run puts it back.
TEST_F(Installer, AnOldCopyThatCannotGoBackStaysForALaterRun) {
  const fs::path run = ended_run(base.path(), 1);
  base.write(fs::relative(run / "0/old/s/SKILL.md", base.path()), "old s");
  const fs::path canonical = base.path() / ".agents/skills/s";
  std::string warned;
  {
    MoveSpy spy([&](const fs::path&, const fs::path& to) { return to == canonical; });
    CapturedStderr err;
    recover_staging(base.path());
    warned = err.text();
  }
  EXPECT_FALSE(fs::exists(canonical));
  EXPECT_EQ(files_below(run), (std::map<std::string, std::string>{{"0/old/s/SKILL.md", "old s"}}));
  EXPECT_NE(warned.find("WARN quarn_skills::installer: 无法把中断的安装留下的旧 skill 目录 " +
                        (run / "0/old/s").string() + " 放回 " + canonical.string()),
            std::string::npos)
      << warned;
  recover_staging(base.path());
  EXPECT_EQ(base.read(".agents/skills/s/SKILL.md"), "old s");
  EXPECT_FALSE(fs::exists(staging_root(base.path())));
}

// Names in an ended run's folder are the file system's, not this program's:
// only a real folder of a plain name below a real `old` goes back, and never
// out of the base.
TEST_F(Installer, HostileEntriesOfAnEndedRunNeverLeadAnythingIntoPlace) {
  test::TempDir elsewhere;
  elsewhere.write("zed/SKILL.md", "elsewhere");
  elsewhere.write("old/yak/SKILL.md", "elsewhere");
  const fs::path skills = base.path() / ".agents/skills";
  auto names_in = [](const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
      out.push_back(it->path().filename());
    return out;
  };
  struct Case {
    const char* what;
    // Left in the folder of a run (`old`: a step's old copies).
    std::function<void(const fs::path& run, const fs::path& old)> leave;
    bool kept;  // the run's folder stays (what is in it could not go back)
  };
  const std::vector<Case> cases = {
      {"a name with a backslash",
       [&](const fs::path&, const fs::path& old) { base.write(fs::relative(old / "a\\b/SKILL.md", base.path()), "x"); },
       false},
      {"a link in old/",
       [&](const fs::path&, const fs::path& old) {
         fs::create_directories(old);
         fs::create_directory_symlink(elsewhere.path() / "zed", old / "zed");
       },
       false},
      {"a file in old/",
       [&](const fs::path&, const fs::path& old) { base.write(fs::relative(old / "zed", base.path()), "x"); }, false},
      {"old/ a link",
       [&](const fs::path&, const fs::path& old) {
         fs::create_directories(old.parent_path());
         fs::create_directory_symlink(elsewhere.path() / "old", old);
       },
       false},
      {"a step a link",
       [&](const fs::path& run, const fs::path&) { fs::create_directory_symlink(elsewhere.path(), run / "0"); }, false},
      {"the skills folder a link out of the base",
       [&](const fs::path&, const fs::path& old) {
         base.write(fs::relative(old / "zed/SKILL.md", base.path()), "ours");
         fs::create_directory_symlink(elsewhere.path() / "old", skills);
       },
       true},
  };
  const auto outside = files_below(elsewhere.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(base.path() / ".agents");
    const fs::path run = ended_run(base.path(), ended_pid());
    c.leave(run, run / "0/old");
    recover_staging(base.path());
    EXPECT_EQ(files_below(elsewhere.path()), outside);
    if (!fs::is_symlink(skills)) EXPECT_EQ(names_in(skills), std::vector<std::string>{});
    EXPECT_EQ(fs::exists(fs::symlink_status(run)), c.kept);
  }
}

// One work folder for all a run stages at once: a run staging many skills
// holds no more descriptors (each run folder holds one for its lock) nor
// folders than a run staging two.
TEST_F(Installer, ARunStagingManySkillsHoldsOneWorkFolder) {
  auto open_fds = [] {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) n += !e.path().empty();
    return n;
  };
  std::vector<std::pair<std::size_t, std::size_t>> held;  // (descriptors, run folders)
  for (int count : {2, 40}) {
    SCOPED_TRACE(count);
    const std::size_t before = open_fds();
    std::vector<StagedSkill> staged;
    for (int i = 0; i < count; ++i) {
      const std::string name = "s" + std::to_string(i);
      staged.push_back(stage_install_files({{"SKILL.md", md_of(name, "x"), ""}}, base.path(), name, agents({"cursor"}),
                                           of_skill(name)));
    }
    std::size_t runs = 0;
    for (const auto& e : fs::directory_iterator(staging_root(base.path())))
      runs += fs::is_directory(e.symlink_status());
    held.emplace_back(open_fds() - before, runs);
    for (auto& s : staged) install_staged(s, agents({"cursor"}), false, of_skill(s.name()));
    EXPECT_FALSE(fs::exists(staging_root(base.path())));
  }
  EXPECT_EQ(held[0], (std::pair<std::size_t, std::size_t>{1, 1}));
  EXPECT_EQ(held[1], held[0]);
}

// Deleted in place, a folder cut short halfway (its SKILL.md gone first) would
// stay, partial, where agents read it, and no longer be known as this program's.
TEST_F(Installer, ARemovedFolderLeavesItsPlaceInOneMoveBeforeItIsDeleted) {
  install_files({{"SKILL.md", md_of("s", "v1"), ""}, {"d/e.txt", "e", ""}}, base.path(), "s", agents({"claude-code"}),
                true, of_skill("s"));
  const fs::path staging = base.path() / ".agents/.quarnctl-staging";
  MoveSpy spy;
  for (const fs::path& dir : {base.path() / ".claude/skills/s", base.path() / ".agents/skills/s"}) {
    SCOPED_TRACE(dir.string());
    const std::size_t moves = spy.moves.size();
    EXPECT_EQ(remove_installed_path(dir, base.path()).kind, RemoveOutcome::Deleted);
    ASSERT_EQ(spy.moves.size(), moves + 1) << "deleted where it stands";
    EXPECT_EQ(spy.moves.back().first, dir);
    EXPECT_TRUE(below(spy.moves.back().second, staging)) << spy.moves.back().second;
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir)));
  }
  EXPECT_FALSE(fs::exists(staging)) << "nothing is left behind";

  // What a remove killed after its move left is cleared, never put back.
  base.write(fs::relative(ended_run(base.path(), ended_pid(), "0000d00d") / "0/drop/s/d/e.txt", base.path()), "e");
  recover_staging(base.path());
  EXPECT_FALSE(fs::exists(staging));
  EXPECT_FALSE(fs::exists(base.path() / ".agents/skills/s"));
}

TEST_F(Installer, AnAgentsCopyArrivesWholeInOneMoveAndTheOldOneStaysWhenItCannot) {
  const fs::path agent_dir = base.path() / ".claude/skills/s";
  const std::vector<FetchedSkillFile> v2 = {{"SKILL.md", md_of("s", "v2"), ""}, {"d/e.txt", "e2", ""}};
  const std::map<std::string, std::string> v2_files = {{"SKILL.md", md_of("s", "v2")}, {"d/e.txt", "e2"}};
  const AgentFolderPolicy ours = of_skill("s", {.force = false, .copied_by_us = {"claude-code"}});
  struct Case {
    const char* what;
    bool copy_before;  // the agent folder holds an earlier copy (else a link)
    bool move_in_fails;
  };
  for (const Case c : {Case{"copy over a copy", true, false}, Case{"copy over a link", false, false},
                       Case{"the move in fails over a copy", true, true}}) {
    SCOPED_TRACE(c.what);
    install_files({{"SKILL.md", md_of("s", "v1"), ""}, {"d/e.txt", "e1", ""}}, base.path(), "s",
                  agents({"claude-code"}), c.copy_before, ours);
    const auto before = files_below(agent_dir);
    // Whatever moves into the agent folder is the whole copy, made where no tool looks.
    std::vector<std::map<std::string, std::string>> moved_in;
    MoveSpy spy([&](const fs::path& from, const fs::path& to) {
      if (to != agent_dir) return false;
      EXPECT_TRUE(below(from, base.path() / ".agents/.quarnctl-staging")) << from;
      moved_in.push_back(files_below(from));
      return c.move_in_fails && moved_in.back() == v2_files;
    });
    std::string err;
    try {
      install_files(v2, base.path(), "s", agents({"claude-code"}), true, ours);
    } catch (const Error& e) {
      err = e.message();
    }
    ASSERT_FALSE(moved_in.empty()) << "the copy was made in the agent folder itself";
    EXPECT_EQ(moved_in.front(), v2_files);
    if (c.move_in_fails) {
      EXPECT_TRUE(err.starts_with("原子重命名失败（已重试 6 次）：")) << err;
      EXPECT_EQ(files_below(agent_dir), before) << "the earlier copy is back, whole";
    } else {
      EXPECT_EQ(err, "");
      EXPECT_FALSE(fs::is_symlink(agent_dir));
      EXPECT_EQ(files_below(agent_dir), v2_files);
    }
    EXPECT_FALSE(fs::exists(base.path() / ".agents/.quarnctl-staging"));
  }
}

TEST_F(Installer, EveryListedFileIsWrittenAsItselfWithNoTemporaryBeside) {
  // A listed name that ends like a temporary file is a file like any other.
  const std::vector<FetchedSkillFile> files = {
      {"SKILL.md", "s", ""}, {"a//x.quarnctl-tmp", "tmp-named", ""}, {"a/x", "x", ""}, {"b/x.quarnctl-tmp", "b", ""}};
  install_files(files, base.path(), "s", agents({"claude-code"}), false);
  EXPECT_EQ(files_below(base.path() / ".agents/skills/s"),
            (std::map<std::string, std::string>{
                {"SKILL.md", "s"}, {"a/x", "x"}, {"a/x.quarnctl-tmp", "tmp-named"}, {"b/x.quarnctl-tmp", "b"}}));
}

TEST_F(Installer, ListedPathsThatNameOnePlaceAreRefusedBeforeAnythingIsWritten) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a//x", "a/x"}, {"a/x/", "a/x"}, {"a///b//c", "a/b/c//"}, {"SKILL.md", "SKILL.md"}};
  for (const auto& [first, second] : cases) {
    SCOPED_TRACE(first + " & " + second);
    std::string e = error_of({{"SKILL.md", "s", ""}, {first, "1", ""}, {second, "2", ""}}, "s", {"claude-code"});
    EXPECT_NE(e.find("指向同一个文件"), std::string::npos) << e;
    EXPECT_FALSE(fs::exists(base.path() / ".agents")) << "refused before anything changed";
  }
}

TEST_F(Installer, AFolderIsThisProgramsOnlyWithTheEntrysStamp) {
  const SkillOrigin origin{"o/g/r", "skills/s/SKILL.md"};
  const std::string stamped =
      "---\nname: s\nmetadata:\n  quarn-host: h\n  quarn-repo: o/g/r\n  quarn-ref: v1\n  quarn-path: "
      "skills/s/SKILL.md\n---\nbody\n";
  struct Case {
    const char* what;
    std::string skill_md;  // empty: no SKILL.md
    FolderOwner owner;
  };
  const std::vector<Case> cases = {
      {"the stamp of the entry", stamped, FolderOwner::Ours},
      {"no stamp", "---\nname: s\n---\n", FolderOwner::Foreign},
      {"another repository", "---\nmetadata:\n  quarn-repo: o/g/x\n  quarn-path: skills/s/SKILL.md\n---\n",
       FolderOwner::Foreign},
      {"another path", "---\nmetadata:\n  quarn-repo: o/g/r\n  quarn-path: skills/t/SKILL.md\n---\n",
       FolderOwner::Foreign},
      {"the stamp outside metadata", "---\nquarn-repo: o/g/r\nquarn-path: skills/s/SKILL.md\n---\n",
       FolderOwner::Foreign},
      {"the stamp in the body", "---\nname: s\n---\nmetadata:\n  quarn-repo: o/g/r\n  quarn-path: skills/s/SKILL.md\n",
       FolderOwner::Foreign},
      {"no front matter", "quarn-repo: o/g/r", FolderOwner::Foreign},
      {"no SKILL.md", "", FolderOwner::Foreign},
      // Read up to twice what a fetched file may hold, 10 MiB, and no further.
      {"the stamp, at the size read", stamped + std::string((10 << 20) - stamped.size(), 'x'), FolderOwner::Ours},
      {"the stamp, a byte past it", stamped + std::string((10 << 20) - stamped.size() + 1, 'x'), FolderOwner::Foreign},
  };
  const fs::path dir = base.path() / "d";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (!c.skill_md.empty()) base.write("d/SKILL.md", c.skill_md);
    EXPECT_EQ(canonical_folder_owner(dir, origin), c.owner);
    EXPECT_EQ(agent_folder_owner(dir, base.path() / "canonical", FolderOwner::Missing, origin), c.owner);
  }
  EXPECT_EQ(canonical_folder_owner(base.path() / "none", origin), FolderOwner::Missing);

  // A link: the canonical folder never is one; an agent's is when it leads
  // to a canonical folder that is not another's.
  base.write("real/SKILL.md", stamped);
  fs::create_directory_symlink(base.path() / "real", base.path() / "link");
  EXPECT_EQ(canonical_folder_owner(base.path() / "link", origin), FolderOwner::Foreign);
  for (FolderOwner canonical : {FolderOwner::Ours, FolderOwner::Missing})
    EXPECT_EQ(agent_folder_owner(base.path() / "link", base.path() / "real", canonical, origin), FolderOwner::Ours);
  EXPECT_EQ(agent_folder_owner(base.path() / "link", base.path() / "real", FolderOwner::Foreign, origin),
            FolderOwner::Foreign);
  EXPECT_EQ(agent_folder_owner(base.path() / "link", base.path() / "elsewhere", FolderOwner::Missing, origin),
            FolderOwner::Foreign);
  // A SKILL.md that is a link is not one this program wrote.
  base.write("target.md", stamped);
  fs::create_directories(base.path() / "linked");
  fs::create_symlink(base.path() / "target.md", base.path() / "linked/SKILL.md");
  EXPECT_EQ(canonical_folder_owner(base.path() / "linked", origin), FolderOwner::Foreign);
}

// What is at `dir`, links not followed: each path with its type and its
// bytes or link target.
std::map<std::string, std::string> tree_of(const fs::path& dir) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string key = it->path().lexically_relative(dir).generic_string();  // links not followed
    const auto st = it->symlink_status();
    if (fs::is_symlink(st)) {
      out[key] = "l " + fs::read_symlink(it->path()).string();
    } else if (fs::is_directory(st)) {
      out[key] = "d";
    } else {
      std::ifstream in(it->path(), std::ios::binary);
      out[key] = "f " + std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return out;
}

TEST_F(Installer, ACanonicalFolderNotThisProgramsNeedsForce) {
  const fs::path canonical = base.path() / ".agents/skills/s";
  const std::vector<FetchedSkillFile> files = {{"SKILL.md", md_of("s", "new"), ""}};
  auto put = [&](const std::string& rel, const std::string& text) { base.write(".agents/skills/s/" + rel, text); };
  auto link_to = [&](const fs::path& target) {
    fs::create_directories(canonical.parent_path());
    fs::create_directory_symlink(target, canonical);
  };
  struct Case {
    const char* what;
    std::function<void()> setup;
    bool refused;  // without --force
  };
  const std::vector<Case> cases = {
      {"a folder of the user's own", [&] { put("SKILL.md", "---\nname: s\n---\nmine\n"); }, true},
      {"a folder stamped for another source", [&] { put("SKILL.md", stamped_md("x/y/z", "skills/s/SKILL.md")); }, true},
      {"a folder stamped for another path", [&] { put("SKILL.md", stamped_md("o/g/r", "skills/t/SKILL.md")); }, true},
      {"a folder without SKILL.md", [&] { put("notes.txt", "mine"); }, true},
      {"a file", [&] { base.write(".agents/skills/s", "a file"); }, true},
      {"a dangling link", [&] { link_to(base.path() / "gone"); }, true},
      {"a link to a folder carrying the stamp",
       [&] {
         base.write("mine/SKILL.md", md_of("s", "body"));
         link_to(base.path() / "mine");
       },
       true},
      {"this skill's folder, as remove --keep-files leaves it",
       [&] {
         put("SKILL.md", md_of("s", "old"));
         put("old.txt", "gone after the install");
       },
       false},
      {"nothing", [] {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(base.path())) fs::remove_all(e.path());
    c.setup();
    const auto before = tree_of(base.path());
    const std::string e = error_of(files, "s", {"claude-code", "cursor"}, of_skill("s"));
    if (c.refused) {
      EXPECT_EQ(e, "skill 目录已存在且不是 quarnctl 创建的：" + canonical.string() +
                       "\n\n提示：确认可以覆盖后用 --force 重试");
      EXPECT_EQ(tree_of(base.path()), before) << "refused before anything changed";
      install_files(files, base.path(), "s", agents({"claude-code", "cursor"}), false, of_skill("s", {.force = true}));
    } else {
      EXPECT_EQ(e, "<installed>");
    }
    EXPECT_EQ(files_below(canonical), (std::map<std::string, std::string>{{"SKILL.md", files[0].content}}));
    EXPECT_TRUE(fs::is_symlink(base.path() / ".claude/skills/s"));
    // A link is replaced as a link: what it led to stays.
    if (fs::exists(base.path() / "mine")) EXPECT_EQ(base.read("mine/SKILL.md"), md_of("s", "body"));
  }
}

TEST(Agents, SelectionAndDetection) {
  auto picked = select_skill_agents(" claude-code , cursor ");
  ASSERT_EQ(picked.size(), 2u);
  EXPECT_EQ(picked[0]->id, "claude-code");
  EXPECT_EQ(picked[1]->id, "cursor");
  EXPECT_EQ(agent_table().size(), 55u) << "the messages name the list of 55";
  auto err = [](std::optional<std::string> a) {
    try {
      select_skill_agents(a);
    } catch (const Error& e) {
      return e.message();
    }
    return std::string("<selected>");
  };
  EXPECT_EQ(err("Claude-Code"),
            "未知 agent 'Claude-Code'\n\n提示：quarnctl skill 已知 agent 见 vercel-skills 列表（55 个）");
  EXPECT_EQ(err(" , "), "--agent 参数为空");
  EXPECT_EQ(select_skill_agents("universal")[0]->id, "universal");

  test::TempDir home, claude;
  ::setenv("HOME", home.str().c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("CLAUDE_CONFIG_DIR", claude.str().c_str(), 1);
  ::setenv("CODEX_HOME", (home.str() + "/none").c_str(), 1);
  ::setenv("VIBE_HOME", "   ", 1);
  home.write(".config/amp/x", "");
  home.write(".vibe/x", "");
  std::vector<std::string> ids;
  for (const auto* a : detect_installed_agents()) ids.emplace_back(a->id);
  auto has = [&](const char* id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  EXPECT_TRUE(has("claude-code"));
  EXPECT_TRUE(has("amp"));
  EXPECT_TRUE(has("mistral-vibe")) << "a blank VIBE_HOME falls back to ~/.vibe";
  EXPECT_FALSE(has("universal"));
}

}  // namespace
}  // namespace quarn::skills

namespace quarn::skills {
namespace {

// Staged without the lock, moved in under it: nothing of the skill is in
// place before install_staged, a dropped stage leaves no staging, and the
// refusals are made again at the move (the folders may have changed).
TEST_F(Installer, AStagedSkillIsInPlaceOnlyOnceMovedInAndLeavesNoStagingOtherwise) {
  const std::vector<FetchedSkillFile> files = {{"SKILL.md", md_of("pdf", "new"), "s"}};
  const fs::path canonical = base.path() / ".agents/skills/pdf";
  const fs::path staging = staging_root(base.path());
  {
    StagedSkill staged = stage_install_files(files, base.path(), "pdf", agents({"claude-code"}), of_skill("pdf"));
    EXPECT_TRUE(fs::exists(staging));
    EXPECT_FALSE(fs::exists(canonical));
    EXPECT_FALSE(fs::exists(fs::symlink_status(base.path() / ".claude/skills/pdf")));
  }
  EXPECT_FALSE(fs::exists(staging)) << "dropped with its folder";

  // A folder of the user's own appears at the canonical place meanwhile.
  StagedSkill staged = stage_install_files(files, base.path(), "pdf", agents({"claude-code"}), of_skill("pdf"));
  base.write(".agents/skills/pdf/SKILL.md", "---\nname: pdf\n---\nmine\n");
  try {
    install_staged(staged, agents({"claude-code"}), false, of_skill("pdf"));
    ADD_FAILURE() << "installed over the user's folder";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.message()).find("skill 目录已存在且不是 quarnctl 创建的"), std::string::npos)
        << e.message();
  }
  EXPECT_EQ(*base.read(".agents/skills/pdf/SKILL.md"), "---\nname: pdf\n---\nmine\n");
  staged.drop();
  EXPECT_FALSE(fs::exists(staging));

  fs::remove_all(canonical);
  staged = stage_install_files(files, base.path(), "pdf", agents({"claude-code"}), of_skill("pdf"));
  auto targets = install_staged(staged, agents({"claude-code"}), false, of_skill("pdf"));
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(*base.read(".agents/skills/pdf/SKILL.md"), md_of("pdf", "new"));
  EXPECT_EQ(fs::read_symlink(base.path() / ".claude/skills/pdf"), canonical);
  EXPECT_FALSE(staged);
  EXPECT_FALSE(fs::exists(staging));
}

// A write past the file-size limit (the signal ignored, as the program does)
// fails as a full disk would: the installer's own error, nothing staged left.
TEST_F(Installer, AFileSizeLimitFailsTheStagingAndLeavesNothing) {
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &old);
  rlimit before{};
  ::getrlimit(RLIMIT_FSIZE, &before);
  rlimit small = before;
  small.rlim_cur = 8192;
  ::setrlimit(RLIMIT_FSIZE, &small);
  std::string message;
  try {
    (void)stage_install_files({{"SKILL.md", md_of("pdf", "s"), "s"}, {"big.bin", std::string(200000, 'b'), "b"}},
                              base.path(), "pdf", agents({"claude-code"}), of_skill("pdf"));
  } catch (const Error& e) {
    message = e.chain();
  }
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_NE(message.find("写临时文件失败："), std::string::npos) << message;
  EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
  EXPECT_FALSE(fs::exists(staging_root(base.path())));
  EXPECT_FALSE(fs::exists(base.path() / ".agents/skills/pdf"));
}

}  // namespace
}  // namespace quarn::skills
