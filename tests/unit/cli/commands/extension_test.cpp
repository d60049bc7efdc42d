// The extension group's commands and the external command path in-process.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class Extension : public HandlerTest {
 protected:
  Extension() {
    if (const char* d = std::getenv("QUARN_EXTENSIONS_DIR")) old_dir_ = d;
    ::setenv("QUARN_EXTENSIONS_DIR", (home.path() / "ext").c_str(), 1);
  }
  ~Extension() override {
    if (old_dir_) ::setenv("QUARN_EXTENSIONS_DIR", old_dir_->c_str(), 1);
    else ::unsetenv("QUARN_EXTENSIONS_DIR");
  }

  // An executable under the extensions folder that leaves `marker` behind
  // when it runs.
  void plant(const std::string& relative) {
    auto p = home.write("ext/" + relative, "#!/bin/sh\ntouch '" + marker().string() + "'\n");
    ::chmod(p.c_str(), 0755);
  }
  std::filesystem::path marker() const { return home.path() / "ran"; }

 private:
  std::optional<std::string> old_dir_;
};

// The program paths these names would have led to exist and are executable;
// none of them runs, and the refusal says why.
TEST_F(Extension, NamesThatLeaveTheirFolderAreRefusedBeforeAnyPath) {
  std::filesystem::create_directories(home.path() / "ext" / "quarn-a");
  std::filesystem::create_directories(home.path() / "ext" / "a" / "quarn-a");
  std::filesystem::create_directories(home.path() / "ext" / "quarn-");
  std::filesystem::create_directories(home.path() / "ext" / "a" / "quarn-");
  plant("a/a");
  plant("quarn-.hidden/quarn-.hidden");
  plant("quarn-a\\b/quarn-a\\b");
  for (const std::string name : {"a/../a", "/../a", ".hidden", "..", "a\\b"}) {
    auto r = run({name, "arg"});
    EXPECT_EQ(r.exit, 1) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(r.err, "错误: 无效的 extension 名称 '" + name +
                         "'：不能为空、不能以 '.' 开头，也不能含 '/'、'\\' 或 NUL 字符\n\n")
        << name;
    EXPECT_FALSE(std::filesystem::exists(marker())) << name << " ran";
  }
}

TEST_F(Extension, PlainNamesStillRunOrAreNotInstalled) {
  plant("quarn-ok/quarn-ok");
  auto ok = run({"ok"});
  EXPECT_EQ(ok.exit, 0) << ok.err;
  EXPECT_TRUE(std::filesystem::exists(marker()));
  auto missing = run({"nosuch"});
  EXPECT_EQ(missing.exit, 1);
  EXPECT_EQ(missing.err, "错误: extension 'quarn-nosuch' 未安装；请用 'quarnctl ext install quarn-nosuch' 安装\n\n");
}

// Commands of the group that have no handler yet say so under every name the
// group answers to, after their arguments parsed.
TEST_F(Extension, CommandsWithoutAHandlerEndWithTheNotYetError) {
  struct Case {
    std::vector<std::string> args;
    std::string words;
  };
  const Case cases[] = {
      {{"extension", "list", "--json"}, "extension list"},
      {{"ext", "ls"}, "extension list"},
      {{"extensions", "uninstall", "foo", "--confirm"}, "extension remove"},
      {{"ext", "exec", "stats", "--all", "-x"}, "extension exec"},
      {{"ext", "registry", "refresh", "f.toml", "--dry-run"}, "extension registry refresh"},
      {{"ext", "_check-upgrades"}, "extension _check-upgrades"},
  };
  for (const auto& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.exit, 1) << c.words;
    EXPECT_EQ(r.err, "错误: 该命令尚未实现：quarnctl " + c.words + "\n\n");
  }
}

}  // namespace
}  // namespace quarn::test
