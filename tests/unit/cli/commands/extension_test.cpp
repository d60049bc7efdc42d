// The extension group's commands and the external command path in-process.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../handler_harness.h"
#include "cli/extension/state.h"
#include "util/test_seams.h"

namespace quarn::test {
namespace {

class Extension : public HandlerTest {
 protected:
  Extension() {
    if (const char* d = std::getenv("QUARN_EXTENSIONS_DIR")) old_dir_ = d;
    ::setenv("QUARN_EXTENSIONS_DIR", (home.path() / "ext").c_str(), 1);
    ::unsetenv("CI");
    ::unsetenv("QUARN_NO_EXTENSION_NOTICE");
    // The program here is the test binary: the daily check must not start it.
    util::seams::set_upgrade_check_starter([this](const std::string&) { ++checks_started; });
  }
  ~Extension() override {
    if (old_dir_) ::setenv("QUARN_EXTENSIONS_DIR", old_dir_->c_str(), 1);
    else ::unsetenv("QUARN_EXTENSIONS_DIR");
    util::seams::set_upgrade_check_starter(nullptr);
  }

  // An executable under the extensions folder that leaves `marker` behind
  // when it runs.
  void plant(const std::string& relative) {
    auto p = home.write("ext/" + relative, "#!/bin/sh\ntouch '" + marker().string() + "'\n");
    ::chmod(p.c_str(), 0755);
  }
  std::filesystem::path marker() const { return home.path() / "ran"; }
  int checks_started = 0;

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

}  // namespace
}  // namespace quarn::test
