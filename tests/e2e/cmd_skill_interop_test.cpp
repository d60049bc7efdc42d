// The lock file shared with the `skills` tool from the npm registry: what this
// program installs, that tool lists; what that tool keeps in the file
// survives this program's install and remove. scripts/setup installs the tool
// into the build tree; without it (no registry access) the tests skip. The
// tool runs in a network namespace of its own, so nothing leaves loopback.
//
// ctest lists a skipped test by its name alone, never its message: each
// thing these tests need is also a test of its own, named for it, so that a
// run without it says what is missing in ctest's summary.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "cmd_fixture.h"
#include "util/process.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

std::string skills_tool() {
  return (fs::path(QUARN_BIN).parent_path() / "npm-tools/node_modules/.bin/skills").string();
}

// Why the skills tool cannot be run, or nothing when it can.
std::optional<std::string> tool_missing() {
  if (::access(skills_tool().c_str(), X_OK) == 0) return std::nullopt;
  return "the skills tool is not installed at " + skills_tool() +
         " (scripts/setup installs it from the npm registry; run it where the registry can be reached)";
}

// `unshare` when it gives the tool a network namespace of its own; else why not.
std::string unshare_program(std::string& why) {
  const std::string unshare = util::find_on_path("unshare").value_or("");
  if (unshare.empty() || run_program({unshare, "-rn", "true"}).exit_code != 0) {
    why = "no network namespace for the skills tool (unshare -rn unavailable)";
    return {};
  }
  return unshare;
}

TEST(SkillInteropNeeds, TheSkillsToolThatScriptsSetupInstalls) {
  if (auto why = tool_missing()) GTEST_SKIP() << *why;
}

TEST(SkillInteropNeeds, ANetworkNamespaceFromUnshare) {
  std::string why;
  if (unshare_program(why).empty()) GTEST_SKIP() << why;
}

class SkillInterop : public CmdFixture {
 protected:
  void SetUp() override {
    CmdFixture::SetUp();
    if (auto why = tool_missing()) GTEST_SKIP() << *why;
    std::string why;
    unshare_ = unshare_program(why);
    if (unshare_.empty()) GTEST_SKIP() << why;
    fake.on("GET", "/o/g/r/-/releases/latest", Reply{.body = R"({"tag_name":"v1"})"});
    fake.on("GET", "/o/g/r/-/git/contents/skills",
            Reply{.body = R"({"entries":[{"name":"pdf","path":"skills/pdf","type":"tree"}]})"});
    fake.on("GET", "/o/g/r/-/git/contents/skills/pdf",
            Reply{.body = R"({"entries":[{"name":"SKILL.md","path":"skills/pdf/SKILL.md","type":"blob","sha":"s"}]})"});
    fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/SKILL.md",
            Reply{.body = "---\nname: pdf\ndescription: Reads PDF files\n---\n# PDF\n", .content_type = "text/plain"});
  }

  CliResult tool(std::vector<std::string> args) {
    args.insert(args.begin(), {unshare_, "-rn", skills_tool()});
    return run_program(std::move(args), {{"HOME", home.str()}, {"DO_NOT_TRACK", "1"}, {"PATH", "/usr/bin:/bin"}});
  }
  std::string lock() const { return home.read(".agents/.skill-lock.json").value_or("<none>"); }

  std::string unshare_;
};

TEST_F(SkillInterop, TheToolListsWhatThisProgramInstalled) {
  auto r = cli({"skill", "install", "o/g/r", "--scope", "user", "--agent", "claude-code"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string before = lock();
  auto ls = tool({"ls", "-g", "--json"});
  ASSERT_EQ(ls.exit_code, 0) << ls.err;
  EXPECT_NE(ls.out.find("\"name\": \"pdf\""), std::string::npos) << ls.out;
  EXPECT_NE(ls.out.find("Claude Code"), std::string::npos) << ls.out;
  EXPECT_EQ(lock(), before) << "the tool keeps the file as this program wrote it";
}

TEST_F(SkillInterop, TheToolsEntriesAndMembersSurviveInstallAndRemove) {
  // The file as that tool writes it: version 3, its own entries and members.
  home.write(
      ".agents/.skill-lock.json",
      R"({"version":3,"skills":{"frontend":{"source":"acme/skills","sourceType":"github",)"
      R"("sourceUrl":"https://github.example/acme/skills.git","skillPath":"skills/frontend/SKILL.md",)"
      R"("skillFolderHash":"abc","installedAt":"2026-01-01T00:00:00.000Z","updatedAt":"2026-01-01T00:00:00.000Z"}},)"
      R"("dismissed":{"findSkillsPrompt":true},"lastSelectedAgents":["claude-code"]})");
  ASSERT_EQ(cli({"skill", "install", "o/g/r", "--scope", "user", "--agent", "claude-code"}).exit_code, 0);
  ASSERT_EQ(cli({"skill", "remove", "pdf", "--scope", "user"}).exit_code, 0);
  const std::string text = lock();
  EXPECT_NE(text.find("\"skillFolderHash\": \"abc\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"dismissed\": {\n    \"findSkillsPrompt\": true\n  }"), std::string::npos) << text;
  EXPECT_NE(text.find("\"lastSelectedAgents\": [\n    \"claude-code\"\n  ]"), std::string::npos) << text;
  EXPECT_EQ(text.find("\"pdf\""), std::string::npos);
  auto ls = tool({"ls", "-g", "--json"});
  EXPECT_EQ(ls.exit_code, 0) << "the tool still reads the file: " << ls.err;
}

}  // namespace
}  // namespace quarn::test
