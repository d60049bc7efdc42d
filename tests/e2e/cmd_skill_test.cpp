// The skill commands as a process: under a file-size limit their writes fail
// as on a full disk, with the command's own error, and leave no staging.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cmd_fixture.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

class CmdSkill : public CmdFixture {
 protected:
  // The skill pdf: SKILL.md and a file of `extra_bytes`.
  void serve(std::size_t extra_bytes) {
    fake.on("GET", "/o/g/r/-/releases/latest", Reply{.body = R"({"tag_name":"v1"})"});
    fake.on("GET", "/o/g/r/-/git/contents/skills",
            Reply{.body = R"({"entries":[{"name":"pdf","path":"skills/pdf","type":"tree"}]})"});
    fake.on("GET", "/o/g/r/-/git/contents/skills/pdf",
            Reply{.body = R"({"entries":[{"name":"SKILL.md","path":"skills/pdf/SKILL.md","type":"blob"},)"
                          R"({"name":"data.bin","path":"skills/pdf/data.bin","type":"blob"}]})"});
    fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/SKILL.md",
            Reply{.body = "---\nname: pdf\ndescription: d\n---\n", .content_type = "text/plain"});
    fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/data.bin",
            Reply{.body = std::string(extra_bytes, 'd'), .content_type = "application/octet-stream"});
  }
  std::vector<std::string> names_in(const fs::path& dir) const {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
      out.push_back(it->path().filename().string());
    return out;
  }
};

// ulimit -f 8 (8 KiB): a skill file of 200 KB cannot be staged, and a lock
// file of another tool's of 20 KB cannot be rewritten. Either way the exit
// is the command's error, not the signal, and nothing of the skill is left.
TEST_F(CmdSkill, AFileSizeLimitIsAWriteErrorAndLeavesNoStaging) {
  struct Case {
    const char* what;
    std::size_t file_bytes;
    std::string lock;  // another tool's lock file, or none
    std::string error;
  };
  const std::string lock_path = (home.path() / ".agents/.skill-lock.json").string();
  const std::string big_lock =
      R"({"version":3,"skills":{"theirs":{"sourceType":"github","pad":")" + std::string(20000, 'p') + R"("}}})";
  const std::vector<Case> cases = {
      {"a skill file past the limit", 200000, "", "写临时文件失败："},
      {"a lock file past the limit", 10, big_lock, "原子重命名 lockfile 失败：" + lock_path},
  };
  auto env = base_env();
  env["QUARN_TOKEN"] = token;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(repo.path() / "proj");
    fs::remove_all(home.path() / ".agents");
    if (!c.lock.empty()) home.write(".agents/.skill-lock.json", c.lock);
    serve(c.file_bytes);
    std::vector<std::string> argv = {
        "/bin/sh", "-c",    "ulimit -f 8 && exec \"$0\" \"$@\"", QUARN_TEST_BIN, "skill",      "install",
        "o/g/r",   "--dir", (repo.path() / "proj").string(),     "--agent",      "claude-code"};
    auto r = run_program(argv, env, {}, repo.str());
    EXPECT_FALSE(r.signaled) << r.exit_code;
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::strerror(EFBIG)), std::string::npos) << r.err;
    EXPECT_EQ(names_in(repo.path() / "proj/.agents"), std::vector<std::string>{}) << "no staging, no skill folder";
    EXPECT_FALSE(fs::exists(fs::symlink_status(repo.path() / "proj/.claude/skills/pdf")));
    EXPECT_EQ(home.read(".agents/.skill-lock.json").value_or(""), c.lock);
    for (const auto& n : names_in(home.path() / ".agents"))
      EXPECT_TRUE(n == ".skill-lock.json" || n == ".skill-lock.json.lock") << n;
  }
}

}  // namespace
}  // namespace quarn::test
