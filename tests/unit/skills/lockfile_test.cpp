// The shared skill lock file: reading with its version check, the exact text
// written, and other tools' data carried through untouched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "skills/lockfile.h"
#include "support/run_cli.h"
#include "util/error.h"

namespace quarn::skills {
namespace {

std::string read_error(const test::TempDir& dir, const std::string& text) {
  auto p = dir.write("lock.json", text);
  try {
    read_lockfile(p);
  } catch (const Error& e) {
    return e.chain();
  }
  return "<read>";
}

QuarnSkillEntry sample_entry() {
  QuarnSkillEntry e;
  e.source = "o/g/r";
  e.sourceType = "quarn";
  e.sourceUrl = "https://h/o/g/r.git";
  e.host = "h";
  e.ref = "v1";
  e.skillRoot = "skills/a";
  e.skillPath = "skills/a/SKILL.md";
  e.files = {FileEntry{"SKILL.md", "s1", 10}};
  e.installedAt = "2026-01-01T00:00:00+00:00";
  e.updatedAt = "2026-01-01T00:00:00+00:00";
  e.installedAgents = {"claude-code"};
  e.installMode = "symlink";
  return e;
}

TEST(Lockfile, AbsentFileIsVersionThreeAndEmpty) {
  test::TempDir dir;
  auto lock = read_lockfile(dir.path() / "none.json");
  EXPECT_EQ(lock.version, 3u);
  EXPECT_TRUE(lock.skills.empty());
  EXPECT_EQ(render_lockfile(lock), "{\n  \"version\": 3,\n  \"skills\": {}\n}");
}

TEST(Lockfile, WritesTheExactTextAndKeepsOtherToolsData) {
  test::TempDir dir;
  auto p = dir.write("lock.json", R"({"dismissed":{"x":true},"skills":{"theirs":{"z":1,"sourceType":"github","a":[]}},)"
                                  R"("version":2,"lastSelectedAgents":["cursor"]})");
  auto lock = read_lockfile(p);
  EXPECT_EQ(lock.version, 2u);
  serialize_skill_entry(lock, "mine", sample_entry());
  write_lockfile(p, lock);
  EXPECT_EQ(*dir.read("lock.json"),
            "{\n  \"version\": 2,\n  \"skills\": {\n    \"mine\": {\n      \"files\": [\n        {\n"
            "          \"path\": \"SKILL.md\",\n          \"sha\": \"s1\",\n          \"size\": 10\n        }\n"
            "      ],\n      \"host\": \"h\",\n      \"installMode\": \"symlink\",\n"
            "      \"installedAgents\": [\n        \"claude-code\"\n      ],\n"
            "      \"installedAt\": \"2026-01-01T00:00:00+00:00\",\n      \"ref\": \"v1\",\n"
            "      \"skillPath\": \"skills/a/SKILL.md\",\n      \"skillRoot\": \"skills/a\",\n"
            "      \"source\": \"o/g/r\",\n      \"sourceType\": \"quarn\",\n"
            "      \"sourceUrl\": \"https://h/o/g/r.git\",\n      \"updatedAt\": \"2026-01-01T00:00:00+00:00\"\n"
            "    },\n    \"theirs\": {\n      \"a\": [],\n      \"sourceType\": \"github\",\n      \"z\": 1\n    }\n"
            "  },\n  \"dismissed\": {\n    \"x\": true\n  },\n  \"lastSelectedAgents\": [\n    \"cursor\"\n  ]\n}");
  auto again = read_lockfile(p);
  ASSERT_EQ(own_skill_entries(again).size(), 1u);
  EXPECT_EQ(own_skill_entries(again)[0].second, sample_entry());
  EXPECT_FALSE(is_own_skill_entry(again.skills.at("theirs")));
}

TEST(Lockfile, RefusesWhatItCannotRead) {
  test::TempDir dir;
  EXPECT_EQ(read_error(dir, R"({"version":4,"skills":{}})"),
            "lockfile version=4 不支持（本工具最高支持 v3）\n\n提示：升级 quarnctl 或暂用其它支持新版本的工具");
  for (const char* bad : {R"({"version":3.0,"skills":{}})", R"({"version":-1,"skills":{}})",
                          R"({"version":"3","skills":{}})", R"({"version":4294967296,"skills":{}})", R"({"version":3})",
                          R"({"version":3,"version":3,"skills":{}})", "", R"({"version":3,"skills":{}} x)", "[]"}) {
    std::string e = read_error(dir, bad);
    EXPECT_EQ(e.rfind("解析 lockfile JSON 失败：", 0), 0u) << bad << " → " << e;
  }
  EXPECT_NE(read_error(dir, R"({"version":3})").find("missing field `skills`"), std::string::npos);
  EXPECT_NE(read_error(dir, R"({"version":3,"version":3,"skills":{}})").find("duplicate field `version`"),
            std::string::npos);
}

TEST(Lockfile, OwnEntriesThatDoNotDecodeAreSkippedNotLost) {
  test::TempDir dir;
  auto p = dir.write("lock.json", R"({"version":3,"skills":{"bad":{"sourceType":"quarn"},"x":"str"}})");
  auto lock = read_lockfile(p);
  EXPECT_TRUE(own_skill_entries(lock).empty());
  EXPECT_EQ(own_skill_pairs(lock).size(), 1u);
  write_lockfile(p, lock);
  EXPECT_NE(dir.read("lock.json")->find("\"bad\": {\n      \"sourceType\": \"quarn\"\n    }"), std::string::npos);
}

TEST(Lockfile, PathFromTheEnvironmentIsTrimmed) {
  ::setenv("QUARN_SKILL_LOCKFILE", "  /tmp/x lock.json ", 1);
  EXPECT_EQ(lockfile_path(), "/tmp/x lock.json");
  ::setenv("QUARN_SKILL_LOCKFILE", "   ", 1);
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(lockfile_path(), "/home/someone/.agents/.skill-lock.json");
  ::unsetenv("QUARN_SKILL_LOCKFILE");
}

TEST(Lockfile, TimestampsUseTheOffsetForm) {
  std::string t = lock_timestamp_now();
  EXPECT_TRUE(t.ends_with("+00:00")) << t;
  EXPECT_EQ(t[10], 'T');
}

}  // namespace
}  // namespace quarn::skills
