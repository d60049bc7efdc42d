// Putting a skill on disk: canonical folder, agent links and copies, and the
// refusals that keep files inside the base.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "skills/agents.h"
#include "skills/installer.h"
#include "support/run_cli.h"
#include "util/error.h"

namespace quarn::skills {
namespace {

namespace fs = std::filesystem;

class Installer : public ::testing::Test {
 protected:
  Installer() {
    set_install_retry_sleeper([](std::chrono::milliseconds) {});
  }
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
  base.write(".agents/skills/pdf/old.txt", "gone after reinstall");
  std::vector<FetchedSkillFile> files = {{"SKILL.md", "---\n---\n", "s"}, {"scripts//run.sh", "echo", "t"}};
  auto targets = install_files(files, base.path(), "pdf", agents({"claude-code", "cursor"}), false);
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
  install_files(files, base.path(), "pdf", agents({"claude-code"}), true);
  EXPECT_FALSE(fs::is_symlink(base.path() / ".claude/skills/pdf"));
  EXPECT_EQ(*base.read(".claude/skills/pdf/SKILL.md"), "---\n---\n");
  install_files(files, base.path(), "pdf", agents({"claude-code"}), false,
                {.force = false, .copied_by_us = {"claude-code"}});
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
