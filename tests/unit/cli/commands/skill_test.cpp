// The skill commands in-process against a fake platform serving a skills
// repository; installs go into a temporary folder, the lock file into HOME.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../handler_harness.h"
#include "skills/installer.h"
#include "skills/source.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

const std::string kSkillMd = "---\nname: pdf\ndescription: d\n---\n# PDF\n";
const std::string kBinary = std::string(
    "\x7f"
    "ELF\xff\xfe\0\x01",
    8);

class Skill : public HandlerTest {
 protected:
  Skill() {
    skills::set_install_retry_sleeper([](std::chrono::milliseconds) {});
    fake.on("GET", "/o/g/r/-/releases/latest", Reply{.body = R"({"tag_name":"v1"})"});
    fake.on("GET", "/o/g/r/-/git/contents/skills",
            Reply{.body = R"({"entries":[{"name":"pdf","path":"skills/pdf","type":"tree"},)"
                          R"({"name":"_wip","path":"skills/_wip","type":"tree"},)"
                          R"({"name":"README.md","path":"skills/README.md","type":"blob"}]})"});
    fake.on("GET", "/o/g/r/-/git/contents/skills/pdf",
            Reply{.body = R"({"entries":[{"name":"scripts","path":"skills/pdf/scripts","type":"tree"},)"
                          R"({"name":"SKILL.md","path":"skills/pdf/SKILL.md","type":"blob","sha":"s1"},)"
                          R"({"name":".env","path":"skills/pdf/.env","type":"blob"},)"
                          R"({"name":"l","path":"skills/pdf/l","type":"link"}]})"});
    fake.on(
        "GET", "/o/g/r/-/git/contents/skills/pdf/scripts",
        Reply{
            .body =
                R"({"entries":[{"name":"tool.bin","path":"skills/pdf/scripts/tool.bin","type":"blob","sha":"s2"}]})"});
    fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/SKILL.md", Reply{.body = kSkillMd, .content_type = "text/plain"});
    fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/scripts/tool.bin",
            Reply{.body = kBinary, .content_type = "application/octet-stream"});
  }

  HandlerResult install(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"skill", "install", "o/g/r", "--dir", dest.str(), "--agent", "claude-code,cursor"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run(args);
  }
  std::string lock_text() const { return home.read(".agents/.skill-lock.json").value_or("<none>"); }

  TempDir dest;
};

TEST_F(Skill, InstallFetchesStampsWritesAndRecords) {
  auto r = install();
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string host = skills::default_skill_host();
  EXPECT_EQ(r.out, "📦 source: o/g/r (host=" + host +
                       ", repo=o/g/r)\n🔖 ref:    v1\n"
                       "🎯 targets: 1 skill(s) - pdf\n🤖 agents: 2 (claude-code, cursor)\n📂 base:   " +
                       dest.str() + "\n\n── pdf ──\n  [discover] 2 files\n  [download] " +
                       std::to_string(kSkillMd.size() + 8) + " bytes\n  [install]  " +
                       (dest.path() / ".agents/skills/pdf").string() +
                       " → 2 agent dirs\n  ✓ installed\n\n🎉 installed 1 skill(s) / 2 files total to 2 agent(s)\n");
  EXPECT_EQ(*dest.read(".agents/skills/pdf/scripts/tool.bin"), kBinary) << "bytes kept as served";
  const std::string stamped = *dest.read(".agents/skills/pdf/SKILL.md");
  EXPECT_EQ(stamped, "---\nname: pdf\ndescription: d\nmetadata:\n  quarn-host: " + host +
                         "\n  quarn-repo: o/g/r\n  quarn-ref: v1\n  quarn-path: skills/pdf/SKILL.md\n---\n# PDF\n");
  EXPECT_TRUE(fs::is_symlink(dest.path() / ".claude/skills/pdf"));
  EXPECT_FALSE(fs::exists(dest.path() / ".agents/skills/pdf/.env"));

  const std::string lock = lock_text();
  EXPECT_TRUE(lock.starts_with("{\n  \"version\": 3,\n  \"skills\": {\n    \"pdf\": {\n      \"files\": [\n")) << lock;
  EXPECT_NE(lock.find("\"path\": \"SKILL.md\",\n          \"sha\": \"s1\",\n          \"size\": " +
                      std::to_string(stamped.size())),
            std::string::npos)
      << lock;
  EXPECT_NE(lock.find("\"installedAgents\": [\n        \"claude-code\",\n        \"cursor\"\n      ]"),
            std::string::npos);
  EXPECT_NE(lock.find("\"sourceUrl\": \"https://" + host + "/o/g/r.git\""), std::string::npos);
  EXPECT_EQ(lock.find("pinnedRef"), std::string::npos);
  EXPECT_TRUE(lock.ends_with("}")) << "no newline after the closing brace";

  // A second install is refused; --force replaces it.
  auto again = install();
  EXPECT_EQ(again.exit, 1);
  EXPECT_NE(again.err.find("skill 'pdf' 已安装（lockfile 已有记录）"), std::string::npos) << again.err;
  EXPECT_EQ(install({"--force"}).exit, 0);
}

TEST_F(Skill, PinFetchesTheRefItRecords) {
  fake.on("GET", "/o/g/r/-/git/raw/v0/skills/pdf/SKILL.md", Reply{.body = kSkillMd, .content_type = "text/plain"});
  fake.on("GET", "/o/g/r/-/git/raw/v0/skills/pdf/scripts/tool.bin", Reply{.body = "x", .content_type = "text/plain"});
  auto r = install({"--pin", "v0"});
  ASSERT_EQ(r.exit, 0) << r.err;
  for (const auto& q : fake.requests())
    if (q.path.find("/git/") != std::string::npos) EXPECT_NE(q.target.find("v0"), std::string::npos) << q.target;
  EXPECT_NE(lock_text().find("\"pinnedRef\": \"v0\""), std::string::npos);
  EXPECT_NE(lock_text().find("\"ref\": \"v0\""), std::string::npos);
  EXPECT_NE(dest.read(".agents/skills/pdf/SKILL.md")->find("quarn-pinned: v0"), std::string::npos);

  auto mismatch = run({"skill", "install", "o/g/r@v2", "--pin", "v0", "--dir", dest.str(), "--agent", "cursor"});
  EXPECT_EQ(mismatch.exit, 1);
}

TEST_F(Skill, AFailingSkillLeavesDiskAndLockInAgreement) {
  // The second file cannot be fetched: nothing of the skill stays behind.
  fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/scripts/tool.bin", Reply{.status = 404, .body = "gone"});
  auto r = install();
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("get_raw_text 'skills/pdf/scripts/tool.bin' 失败（ref=v1）"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dest.path() / ".agents/skills/pdf"));
  EXPECT_EQ(lock_text().find("\"pdf\""), std::string::npos);
}

TEST_F(Skill, UnknownSkillNamesTheChoices) {
  auto r = run({"skill", "install", "o/g/r", "nope", "--dir", dest.str(), "--agent", "cursor"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "错误: skill 'nope' 在仓库 o/g/r 的 skills/ 下不存在\n\n可选: pdf\n\n");
}

TEST_F(Skill, ListUpdateAndRemove) {
  ASSERT_EQ(install().exit, 0);
  auto list = run({"skill", "list"});
  EXPECT_EQ(list.out,
            "1 quarn skill(s) installed:\n\nSKILL                    SOURCE                           REF        "
            "AGENTS\n-----                    ------                           ---        ------\n"
            "pdf                      quarn:o/g/r                      v1         claude-code,cursor\n\n"
            "（lockfile: " +
                (home.path() / ".agents/.skill-lock.json").string() + "）\n");
  auto json = run({"skill", "list", "--json"});
  EXPECT_TRUE(json.out.starts_with("[\n  {\n    \"entry\": {")) << json.out;

  const std::string before = lock_text();
  auto same = run({"skill", "update", "pdf", "--dir", dest.str(), "--agent", "claude-code,cursor"});
  ASSERT_EQ(same.exit, 0) << same.err;
  EXPECT_NE(same.out.find("  ✓ up-to-date (no changes)\n"), std::string::npos) << same.out;
  EXPECT_NE(same.out.find("🎉 updated 0 skill(s) / 0 files; up-to-date 1; pinned skipped 0\n"), std::string::npos);
  EXPECT_EQ(lock_text(), before);

  auto none = run({"skill", "update"});
  EXPECT_EQ(none.exit, 1);

  auto rm = run({"skill", "remove", "pdf", "--dir", dest.str()});
  ASSERT_EQ(rm.exit, 0) << rm.err;
  EXPECT_NE(rm.out.find("  [del] claude-code: " + (dest.path() / ".claude/skills/pdf").string()), std::string::npos)
      << rm.out;
  EXPECT_NE(rm.out.find("🎉 removed 1 skill(s) from lockfile; 2 dirs deleted from disk; 0 missing dirs skipped"),
            std::string::npos)
      << rm.out;
  EXPECT_FALSE(fs::exists(dest.path() / ".agents/skills/pdf"));
  EXPECT_EQ(run({"skill", "list"}).out,
            "（无已安装 quarn skill；lockfile: " + (home.path() / ".agents/.skill-lock.json").string() + "）\n");
}

TEST_F(Skill, RemoveChecksEveryNameFirstAndLeavesOtherToolsAlone) {
  ASSERT_EQ(install().exit, 0);
  std::string lock = lock_text();
  lock.insert(lock.find("\"skills\": {") + 11, "\n    \"theirs\": {\"sourceType\": \"github\"},");
  home.write(".agents/.skill-lock.json", lock);
  auto missing = run({"skill", "remove", "pdf", "nope", "--dir", dest.str()});
  EXPECT_EQ(missing.exit, 1);
  EXPECT_EQ(missing.err, "错误: skill 'nope' 不在 lockfile 中\n\n可选 (quarn): pdf\n\n");
  EXPECT_TRUE(fs::exists(dest.path() / ".agents/skills/pdf")) << "nothing deleted before every name was checked";
  auto foreign = run({"skill", "rm", "theirs", "--dir", dest.str()});
  EXPECT_EQ(foreign.exit, 1);
  EXPECT_NE(foreign.err.find("的 sourceType 不是 \"quarn\""), std::string::npos);
  ASSERT_EQ(run({"skill", "rm", "pdf", "--dir", dest.str()}).exit, 0);
  EXPECT_NE(lock_text().find("\"theirs\": {\n      \"sourceType\": \"github\"\n    }"), std::string::npos)
      << lock_text();
}

TEST_F(Skill, PreviewPrintsOnlyTheFileOnStandardOutput) {
  auto r = run({"skill", "preview", "o/g/r", "pdf"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, kSkillMd);
  EXPECT_NE(r.err.find("📄 path:   skills/pdf/SKILL.md\n"), std::string::npos);
  EXPECT_NE(r.err.find("─── SKILL.md (" + std::to_string(kSkillMd.size()) + " bytes) ───\n\n"), std::string::npos);
}

TEST_F(Skill, InitWritesTheTemplateOnce) {
  TempDir parent;
  auto dir = parent.path() / "my-skill";
  auto r = run({"skill", "init", "--dir", dir.string()});
  ASSERT_EQ(r.exit, 0) << r.err;
  auto text = parent.read("my-skill/SKILL.md");
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->starts_with("---\nname: my-skill\n")) << *text;
  EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), 71);
  EXPECT_EQ(text->find("${NAME}"), std::string::npos);
  EXPECT_EQ(r.out.rfind("✓ 已创建 SKILL.md（", 0), 0u);
  auto again = run({"skill", "init", "--dir", dir.string()});
  EXPECT_EQ(again.exit, 1);
  EXPECT_NE(again.err.find("SKILL.md 已存在："), std::string::npos);
  EXPECT_EQ(run({"skill", "init", "--dir", dir.string(), "--force"}).exit, 0);
}

TEST_F(Skill, AgentAndAllAgentsConflict) {
  for (const char* sub : {"install", "update"}) {
    std::vector<std::string> args{"skill", sub};
    if (std::string(sub) == "install") args.push_back("o/g/r");
    args.insert(args.end(), {"--agent", "a", "--all-agents"});
    auto r = run(args);
    EXPECT_EQ(r.exit, 2) << sub;
    EXPECT_EQ(r.err.rfind("error: the argument '--agent <LIST>' cannot be used with '--all-agents'\n", 0), 0u) << r.err;
  }
}

}  // namespace
}  // namespace quarn::test
