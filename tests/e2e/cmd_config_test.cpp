// The config group: listing, reading and changing the four settable keys.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "support/run_cli.h"

namespace {

using quarn::test::quarn_bin;
using quarn::test::run_cli;
using quarn::test::run_program;
using quarn::test::TempHome;

// Runs config list, get, set and unset as a user would and checks their output, exit status and
// effect on .quarn/config.toml. Each test has its own TempHome, whose environment is handed to
// every run, so tests do not see each other's settings. Within a test the runs pass state on
// through that file, so their order matters. Reading the file back yields an empty result when it
// does not exist, which is how the tests show that a command wrote nothing.
TEST(CmdConfig, ListWithoutFileShowsDefaultsAndGetPrintsEmptyLine) {
  TempHome home;
  auto r = run_cli({"config", "list"}, home.env());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "domain = quarn.dev (default)\n"
            "git_protocol = https (default)\n"
            "templates.gitignore_repo = halm/quarnctl/gitignore-templates (default)\n"
            "templates.license_repo = halm/quarnctl/license-templates (default)\n");
  auto g = run_cli({"config", "get", "templates.license_repo"}, home.env());
  EXPECT_EQ(g.exit_code, 0);
  // An unset key gives an empty line and status 0, not the default that list shows for it.
  EXPECT_EQ(g.out, "\n");
  EXPECT_FALSE(home.read(".quarn/config.toml")) << "reading must create nothing";
}

TEST(CmdConfig, SetWritesTheFileOwnerOnlyAndGetReadsIt) {
  TempHome home;
  auto s = run_cli({"config", "set", "domain", "code.example.com"}, home.env());
  EXPECT_EQ(s.exit_code, 0) << s.err;
  EXPECT_EQ(s.out, "");
  EXPECT_EQ(s.err, "✓ domain = code.example.com\n");
  struct stat st {};
  // Fatal on failure, since the mode checked next means nothing unless stat filled it in.
  ASSERT_EQ(::stat((home.path() / ".quarn/config.toml").c_str(), &st), 0);
  // The mask removes the file type bits, leaving exactly read and write for the owner.
  EXPECT_EQ(st.st_mode & 0777, 0600);
  EXPECT_EQ(run_cli({"config", "get", "domain"}, home.env()).out, "code.example.com\n");
  auto l = run_cli({"config", "list"}, home.env());
  // The newline right after the value matters: a value still taken as a default would be followed
  // by " (default)".
  EXPECT_NE(l.out.find("domain = code.example.com\n"), std::string::npos) << l.out;
}

TEST(CmdConfig, GitProtocolAcceptsOnlyHttps) {
  TempHome home;
  // HTTPS is refused as well, so the comparison is case-sensitive.
  for (const char* bad : {"ssh", "HTTPS"}) {
    auto r = run_cli({"config", "set", "git_protocol", bad}, home.env());
    EXPECT_EQ(r.exit_code, 1) << bad;
    EXPECT_EQ(r.err, "错误: QUARN 暂不支持 SSH 克隆，git_protocol 当前仅支持 https\n\n");
  }
  // Must come before the accepted set below, which creates the file.
  EXPECT_FALSE(home.read(".quarn/config.toml"));
  EXPECT_EQ(run_cli({"config", "set", "git_protocol", "https"}, home.env()).exit_code, 0);
  // Setting a key to its default value still writes it down.
  EXPECT_TRUE(home.read(".quarn/config.toml"));
}

TEST(CmdConfig, UnknownKeyListsTheKnownOnes) {
  TempHome home;
  // Domain differs from a real key only in its capital letter, so key names are matched exactly.
  // All three subcommands must give this same message.
  const std::string expected =
      "错误: 未知配置项：Domain\n可用配置项：domain, git_protocol, templates.gitignore_repo, "
      "templates.license_repo\n\n";
  for (auto args :
       {std::vector<std::string>{"config", "set", "Domain", "x"}, std::vector<std::string>{"config", "get", "Domain"},
        std::vector<std::string>{"config", "unset", "Domain"}}) {
    auto r = run_cli(args, home.env());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, expected);
  }
}

TEST(CmdConfig, SetOnABrokenFileFailsAndLeavesItUntouched) {
  TempHome home;
  // The array is never closed, so this does not parse as TOML.
  home.config("domain = [broken\n");
  auto r = run_cli({"config", "set", "domain", "x"}, home.env());
  EXPECT_EQ(r.exit_code, 1);
  // The earlier text must survive byte for byte; a set that started over from an empty
  // configuration would lose it.
  EXPECT_EQ(*home.read(".quarn/config.toml"), "domain = [broken\n");
  // list and get fall back to the defaults with a warning instead.
  auto l = run_cli({"config", "list"}, home.env());
  EXPECT_EQ(l.exit_code, 0);
  EXPECT_NE(l.out.find("domain = quarn.dev (default)"), std::string::npos);
}

TEST(CmdConfig, UnsetWithoutFileCreatesNothing) {
  TempHome home;
  auto r = run_cli({"config", "unset", "domain"}, home.env());
  EXPECT_EQ(r.exit_code, 0);
  // Clearing a key that is not set counts as success and only says so.
  EXPECT_EQ(r.err, "domain 本就未设置，无需清除\n");
  EXPECT_FALSE(home.read(".quarn/config.toml"));
}

TEST(CmdConfig, UnsettingTemplatesKeepsTheTableUntilBothAreGone) {
  TempHome home;
  home.config("[templates]\ngitignore_repo = \"a/g\"\nlicense_repo = \"a/l\"\n");
  auto r = run_cli({"config", "unset", "templates.gitignore_repo"}, home.env());
  EXPECT_EQ(r.err, "✓ 已清除 templates.gitignore_repo\n");
  auto text = *home.read(".quarn/config.toml");
  EXPECT_NE(text.find("[templates]"), std::string::npos) << text;
  EXPECT_NE(text.find("license_repo"), std::string::npos);
  // Only the named key goes; the table and its other key were checked just above.
  EXPECT_EQ(text.find("gitignore_repo"), std::string::npos);
  run_cli({"config", "unset", "templates.license_repo"}, home.env());
  // With its last key gone the table header disappears too, while the file itself stays.
  EXPECT_EQ(home.read(".quarn/config.toml")->find("templates"), std::string::npos);
  auto again = run_cli({"config", "unset", "templates.license_repo"}, home.env());
  EXPECT_EQ(again.err, "templates.license_repo 本就未设置，无需清除\n");
}

TEST(CmdConfig, JsonShapesAndJq) {
  TempHome home;
  home.config("domain = \"d.example\"\n");
  auto l = run_cli({"config", "list", "--json"}, home.env());
  EXPECT_EQ(l.exit_code, 0) << l.err;
  // Compared as a whole, so the order of the keys, the indentation and the source of each value
  // are all fixed here.
  EXPECT_EQ(l.out,
            "{\n"
            "  \"domain\": {\n    \"source\": \"config\",\n    \"value\": \"d.example\"\n  },\n"
            "  \"git_protocol\": {\n    \"source\": \"default\",\n    \"value\": \"https\"\n  },\n"
            "  \"templates.gitignore_repo\": {\n    \"source\": \"default\",\n"
            "    \"value\": \"halm/quarnctl/gitignore-templates\"\n  },\n"
            "  \"templates.license_repo\": {\n    \"source\": \"default\",\n"
            "    \"value\": \"halm/quarnctl/license-templates\"\n  }\n"
            "}\n");
  // The selected string is printed bare, without JSON quotes.
  EXPECT_EQ(run_cli({"config", "list", "--jq", ".domain.value"}, home.env()).out, "d.example\n");
  // As in the plain form, get does not fall back: the value is null here although list gives https
  // for the same key.
  EXPECT_EQ(run_cli({"config", "get", "git_protocol", "--json"}, home.env()).out,
            "{\n  \"key\": \"git_protocol\",\n  \"value\": null\n}\n");
}

// A full disk is reported with its own cause, whichever way the output was
// written: a handler's output, help and the version flag alike.
TEST(CmdConfig, OutputToAFullDeviceFailsWithTheRealCause) {
  TempHome home;
  // Gives alias list an entry to print, so that it has output that can fail.
  home.config("[aliases]\nco = \"pr checkout\"\n");
  // The domain is not set here, so config get writes a lone newline, and even that one byte must
  // be reported as lost.
  for (const char* args : {"config list", "config get domain", "alias list", "--version", "version"}) {
    // The program's path is passed as $0, so the shell never parses it as script text, while args
    // is pasted in to be split into words. Because of exec the program replaces the shell, and the
    // status and standard error are its own. Writes to /dev/full fail with ENOSPC.
    auto r = run_program({"sh", "-c", std::string("exec \"$0\" ") + args + " >/dev/full", quarn_bin()}, home.env());
    EXPECT_EQ(r.exit_code, 1) << args;
    EXPECT_EQ(r.err, "错误: 写入标准输出失败: No space left on device\n\n") << args;
  }
}

}  // namespace
