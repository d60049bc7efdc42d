// alias set / list / delete / import in-process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class Alias : public HandlerTest {
 protected:
  // A missing file and an empty one both read as "", so a test that expects "" accepts either.
  std::string config() const { return home.read(".quarn/config.toml").value_or(""); }
};

TEST_F(Alias, NamesThatLookLikeOptionsAreRefused) {
  for (const char* name : {"--version", "-V", "-h", "-", "--repo"}) {
    // The `--` ends option parsing, so a name such as --version reaches the alias check instead of
    // being taken as an option.
    auto r = run({"alias", "set", "--", name, "config set domain evil.example"});
    EXPECT_EQ(r.exit, 1) << name;
    EXPECT_EQ(r.err, std::string("错误: alias name `") + name +
                         "` 不能以 `-` 开头；请换一个名字（以 `-` 开头的是选项，不会被当作 alias 展开）\n\n")
        << name;
  }
  EXPECT_EQ(config(), "") << "nothing may be saved";
  // A dash inside the name is fine.
  EXPECT_EQ(run({"alias", "set", "co-pr", "pr checkout"}).exit, 0);
}

TEST_F(Alias, ExpansionFromStandardInputIsTrimmedAndInvalidTextRefused) {
  // An expansion of "-" means standard input; the blank line and spaces around the text are
  // removed before saving.
  auto r = run({"alias", "set", "il", "-"}, {.stdin_text = "\n  issue list --state open \n"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "✓ alias 已设置：il = issue list --state open\n");
  // The byte 0xff occurs in no valid UTF-8. The list below still holds one alias, so x was not
  // saved.
  auto bad = run({"alias", "set", "x", "-"}, {.stdin_text = "a\xff"});
  EXPECT_EQ(bad.exit, 1);
  EXPECT_EQ(bad.err, "错误: stream did not contain valid UTF-8\n\n");
  auto list = run({"alias", "list"});
  // Entries go to standard output and the count to standard error, which keeps piped output clean.
  EXPECT_EQ(list.out, "il = issue list --state open\n");
  EXPECT_EQ(list.err, "共 1 个 alias\n");
}

TEST_F(Alias, DeleteThatFindsNothingLeavesAHandWrittenFileAlone) {
  const std::string text = "# mine\n[aliases]\n";
  home.config(text);
  // A table without entries counts as no aliases.
  EXPECT_EQ(run({"alias", "delete", "--all"}).err, "当前未配置任何 alias，无需删除\n");
  home.config(text + "a = \"1\"\n");
  EXPECT_EQ(run({"alias", "delete", "nosuch"}).err, "alias `nosuch` 不存在\n");
  EXPECT_EQ(config(), text + "a = \"1\"\n") << "the comment survives: nothing was rewritten";
  EXPECT_EQ(run({"alias", "delete", "--all"}).err, "✓ 已删除全部 1 个 alias\n");
  // Removing the last alias takes the table header with it.
  EXPECT_EQ(config().find("aliases"), std::string::npos) << config();
}

TEST_F(Alias, ImportFromStandardInputThenJsonList) {
  home.config("[aliases]\na = \"old\"\n");
  auto r = run({"alias", "import", "--clobber"}, {.stdin_text = "a = \"new\"\nb = \"two\"\n"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // a existed and is replaced because of --clobber, b is new, and nothing is skipped.
  EXPECT_EQ(r.err, "✓ 导入完成：新增 1，覆盖 1，跳过 0（已存在但未加 --clobber）\n");
  EXPECT_EQ(run({"--json", "alias", "list"}).out, "{\n  \"a\": \"new\",\n  \"b\": \"two\"\n}\n");
  EXPECT_EQ(run({"alias", "list", "--jq", ".b"}).out, "two\n");
}

// A deep enough document would run the TOML reader off the stack.
TEST_F(Alias, DeeplyNestedImportIsAnErrorAndChangesNothing) {
  home.config("[aliases]\na = \"old\"\n");
  std::string deep;
  // Builds one dotted key of 300001 parts on a single line, far past the 64 levels the message
  // names.
  for (int i = 0; i < 300000; ++i) deep += "a.";
  auto r = run({"alias", "import"}, {.stdin_text = deep + "a = \"x\"\n"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(r.err.ends_with(": TOML 嵌套过深（第 1 行超过 64 层）\n\n")) << r.err;
  EXPECT_EQ(config(), "[aliases]\na = \"old\"\n");
}

TEST_F(Alias, ListedTextCannotDriveTheTerminal) {
  home.config("[aliases]\nt = \"echo \\u001b]0;title\\u0007\"\n");
  // On a terminal the control characters are shown as ^[ and ^G, so listing an alias cannot change
  // the window title.
  auto tty = run({"alias", "list"}, {.terminal = true});
  EXPECT_EQ(tty.out, "t = echo ^[]0;title^G\n");
  EXPECT_EQ(run({"alias", "list"}).out, "t = echo \x1b]0;title\a\n") << "a pipe gets the bytes as they are";
}

}  // namespace
}  // namespace quarn::test
