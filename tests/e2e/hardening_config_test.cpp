// Hostile configuration files, as a user's HOME may hold them: a header deep
// enough to overflow a recursive reader, a FIFO or a device in the file's
// place, a link into a dotfiles folder, a read-only file, and what a killed
// run left behind. Every command must finish, none may crash.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/run_cli.h"

namespace {

namespace fs = std::filesystem;
using quarn::test::run_cli;
using quarn::test::TempHome;

std::string deep_header() {
  std::string s = "[";
  for (int i = 0; i < 300000; ++i) s += "a.";
  return s + "a]\n";
}

TEST(HardeningConfig, DeepHeaderIsAConfigurationErrorNotACrash) {
  TempHome home;
  home.config(deep_header());
  auto list = run_cli({"config", "list"}, home.env());
  EXPECT_FALSE(list.signaled) << list.err;
  EXPECT_EQ(list.exit_code, 0) << "reading falls back to the defaults with a warning";
  EXPECT_NE(list.err.find("配置文件嵌套过深"), std::string::npos) << list.err;

  auto set = run_cli({"config", "set", "domain", "x"}, home.env());
  EXPECT_FALSE(set.signaled) << set.err;
  EXPECT_EQ(set.exit_code, 1) << set.err;
  EXPECT_NE(set.err.find("配置文件嵌套过深"), std::string::npos) << set.err;
  EXPECT_EQ(home.read(".quarn/config.toml"), deep_header()) << "nothing lost";
}

TEST(HardeningConfig, FifoOrDeviceInPlaceOfTheFileIsRefusedAtOnce) {
  for (bool fifo : {true, false}) {
    TempHome home;
    fs::create_directories(home.path() / ".quarn");
    auto file = home.path() / ".quarn/config.toml";
    if (fifo) ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    else fs::create_symlink("/dev/zero", file);
    auto r = run_cli({"config", "list"}, home.env());
    EXPECT_FALSE(r.signaled) << "held until killed: " << r.err;
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("不是普通文件"), std::string::npos) << r.err;
  }
}

TEST(HardeningConfig, SetThroughALinkKeepsTheLinkAndClearsStaleTemporaries) {
  TempHome home;
  home.write("dotfiles/quarn.toml", "git_protocol = \"https\"\n");
  fs::create_directories(home.path() / ".quarn");
  fs::create_symlink("../dotfiles/quarn.toml", home.path() / ".quarn/config.toml");
  // What a run killed mid-write left beside the target: tokens in plain text.
  home.write("dotfiles/.quarn.toml.quarn-999999999-0123456789abcdef.tmp", "[auth.\"h\".users.u]\ntoken = \"secr");
  // A file of the user's that only looks like some temporary stays.
  home.write("dotfiles/quarn.toml.tmp-999999999-abcdef", "mine");

  auto r = run_cli({"config", "set", "domain", "code.example"}, home.env());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(home.path() / ".quarn/config.toml"));
  EXPECT_EQ(home.read("dotfiles/quarn.toml"), "domain = \"code.example\"\ngit_protocol = \"https\"\n");
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(home.path() / "dotfiles")) names.insert(e.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"quarn.toml", "quarn.toml.tmp-999999999-abcdef"}));
}

TEST(HardeningConfig, ReadOnlyFileIsNotReplaced) {
  TempHome home;
  home.config("domain = \"a\"\n");
  fs::permissions(home.path() / ".quarn/config.toml", fs::perms::owner_read);
  auto r = run_cli({"config", "set", "domain", "b"}, home.env());
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
  EXPECT_EQ(home.read(".quarn/config.toml"), "domain = \"a\"\n");
}

// A command that finds nothing to change, or refuses its input, leaves a HOME
// without a configuration as it found it: no folder, no lock file.
TEST(HardeningConfig, NothingToChangeCreatesNothing) {
  const std::vector<std::vector<std::string>> commands = {
      {"config", "unset", "domain"},
      {"config", "set", "git_protocol", "ssh"},
      {"config", "set", "nope", "x"},
      {"alias", "delete", "x"},
      {"alias", "delete", "--all"},
      {"alias", "set", "pr", "x"},
      {"alias", "import", "-"},
      {"auth", "logout"},
      {"auth", "logout", "-u", "bob"},
      {"config", "list"},
      {"alias", "list"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0] + " " + args[1] + " " + args.back());
    TempHome home;
    auto r = run_cli(args, home.env(), "# nothing\n");
    EXPECT_FALSE(r.signaled) << r.err;
    EXPECT_TRUE(fs::is_empty(home.path())) << r.err;
  }
}

}  // namespace
