// config list / get / set / unset in-process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

// Runs the config subcommands against a real file under the fixture's temporary HOME. Tests seed
// it with home.config, run a command, and read it back through file() to see what was kept. Later
// runs in a test see what earlier ones wrote, so their order matters.
class Config : public HandlerTest {
 protected:
  // A missing file reads as empty text, so this alone can't tell absent from empty.
  std::string file() const { return home.read(".quarn/config.toml").value_or(""); }
};

TEST_F(Config, SetAndUnsetKeepTheRestOfTheFile) {
  // The alias is unrelated to the key being changed and must survive both rewrites.
  home.config("[aliases]\nco = \"pr checkout\"\n");
  auto s = run({"config", "set", "templates.license_repo", "a/l"});
  ASSERT_EQ(s.exit, 0) << s.err;
  EXPECT_EQ(s.err, "✓ templates.license_repo = a/l\n");
  EXPECT_EQ(s.out, "");
  EXPECT_NE(file().find("co = \"pr checkout\""), std::string::npos) << file();
  EXPECT_EQ(run({"config", "get", "templates.license_repo"}).out, "a/l\n");
  EXPECT_EQ(run({"config", "unset", "templates.license_repo"}).err, "✓ 已清除 templates.license_repo\n");
  EXPECT_EQ(run({"config", "unset", "templates.license_repo"}).err, "templates.license_repo 本就未设置，无需清除\n");
  // Clearing the only key under templates removes its table header too.
  EXPECT_EQ(file().find("templates"), std::string::npos) << file();
  EXPECT_NE(file().find("co = \"pr checkout\""), std::string::npos) << file();
}

TEST_F(Config, RefusedValueAndBrokenFileChangeNothing) {
  home.config("domain = \"d.example\"\n");
  auto bad = run({"config", "set", "git_protocol", "ssh"});
  EXPECT_EQ(bad.exit, 1);
  EXPECT_EQ(bad.err, "错误: QUARN 暂不支持 SSH 克隆，git_protocol 当前仅支持 https\n\n");
  EXPECT_EQ(file(), "domain = \"d.example\"\n");
  // The unclosed array is invalid TOML. A file that can't be parsed must not be rewritten, or the
  // user's text would be lost.
  home.config("domain = [\n");
  EXPECT_EQ(run({"config", "unset", "domain"}).exit, 1);
  EXPECT_EQ(file(), "domain = [\n");
}

// A refusal comes before the lock: without a configuration it leaves no
// folder and no lock file behind.
TEST_F(Config, ARefusedSetCreatesNothing) {
  // Values and key names are case-sensitive, so HTTPS and Domain are refused like ssh.
  const std::vector<std::vector<std::string>> refused = {
      {"config", "set", "git_protocol", "ssh"},
      {"config", "set", "git_protocol", "HTTPS"},
      {"config", "set", "Domain", "x"},
  };
  for (const auto& args : refused) {
    SCOPED_TRACE(args[2] + " " + args[3]);
    auto r = run(args);
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(r.err.starts_with("错误: ")) << r.err;
    EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "nothing made under HOME";
  }
  // A broken file is still reported before an unknown key, and kept as it is.
  home.config("domain = [\n");
  // Both the file and the key are wrong here, which shows which error wins.
  auto r = run({"config", "set", "Domain", "x"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err.find("未知配置项"), std::string::npos) << r.err;
  EXPECT_EQ(file(), "domain = [\n");
  EXPECT_FALSE(std::filesystem::exists(home.path() / ".quarn/config.toml.lock"));
}

TEST_F(Config, ListGoesToStandardOutputAndJsonNamesTheSource) {
  home.config("git_protocol = \"https\"\n");
  auto l = run({"config", "list"});
  EXPECT_EQ(l.out,
            "domain = quarn.dev (default)\n"
            "git_protocol = https\n"
            "templates.gitignore_repo = halm/quarnctl/gitignore-templates (default)\n"
            "templates.license_repo = halm/quarnctl/license-templates (default)\n");
  EXPECT_EQ(l.err, "");
  // The source field tells a value set in the file from a built-in default.
  EXPECT_EQ(run({"config", "list", "--jq", ".git_protocol.source"}).out, "config\n");
  EXPECT_EQ(run({"config", "ls", "--jq", ".domain.source"}).out, "default\n");
}

}  // namespace
}  // namespace quarn::test
