// config list / get / set / unset in-process.
#include <gtest/gtest.h>

#include <string>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class Config : public HandlerTest {
 protected:
  std::string file() const { return home.read(".quarn/config.toml").value_or(""); }
};

TEST_F(Config, SetAndUnsetKeepTheRestOfTheFile) {
  home.config("[aliases]\nco = \"pr checkout\"\n");
  auto s = run({"config", "set", "templates.license_repo", "a/l"});
  ASSERT_EQ(s.exit, 0) << s.err;
  EXPECT_EQ(s.err, "✓ templates.license_repo = a/l\n");
  EXPECT_EQ(s.out, "");
  EXPECT_NE(file().find("co = \"pr checkout\""), std::string::npos) << file();
  EXPECT_EQ(run({"config", "get", "templates.license_repo"}).out, "a/l\n");
  EXPECT_EQ(run({"config", "unset", "templates.license_repo"}).err, "✓ 已清除 templates.license_repo\n");
  EXPECT_EQ(run({"config", "unset", "templates.license_repo"}).err, "templates.license_repo 本就未设置，无需清除\n");
  EXPECT_EQ(file().find("templates"), std::string::npos) << file();
  EXPECT_NE(file().find("co = \"pr checkout\""), std::string::npos) << file();
}

TEST_F(Config, RefusedValueAndBrokenFileChangeNothing) {
  home.config("domain = \"d.example\"\n");
  auto bad = run({"config", "set", "git_protocol", "ssh"});
  EXPECT_EQ(bad.exit, 1);
  EXPECT_EQ(bad.err, "错误: QUARN 暂不支持 SSH 克隆，git_protocol 当前仅支持 https\n\n");
  EXPECT_EQ(file(), "domain = \"d.example\"\n");
  home.config("domain = [\n");
  EXPECT_EQ(run({"config", "unset", "domain"}).exit, 1);
  EXPECT_EQ(file(), "domain = [\n");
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
  EXPECT_EQ(run({"config", "list", "--jq", ".git_protocol.source"}).out, "config\n");
  EXPECT_EQ(run({"config", "ls", "--jq", ".domain.source"}).out, "default\n");
}

}  // namespace
}  // namespace quarn::test
