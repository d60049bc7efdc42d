// The alias group: defining, listing, deleting and importing aliases.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/run_cli.h"

namespace {

using quarn::test::run_cli;
using quarn::test::TempHome;

// Each case must fail with exit code 1 and its exact message. The cases share one home, so a
// single refused set that wrote the configuration would show in the check after the loop.
TEST(CmdAlias, SetRefusesBadNamesAndEmptyExpansions) {
  TempHome home;
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"alias", "set", "pr", "issue list"},
       "错误: alias name `pr` 与内置子命令冲突；请换一个名字（内置子命令优先级高，同名 alias 永远不会被触发）\n\n"},
      {{"alias", "set", "my alias", "x"},
       "错误: alias name 不能含空白字符（如需多词请用引号包住整个 alias，或换用单词名）\n\n"},
      {{"alias", "set", "a\tb", "x"},
       "错误: alias name 不能含空白字符（如需多词请用引号包住整个 alias，或换用单词名）\n\n"},
      {{"alias", "set", "", "x"}, "错误: alias name 不能为空\n\n"},
      {{"alias", "set", "e", ""}, "错误: expansion 不能为空\n\n"},
  };
  for (auto& c : cases) {
    auto r = run_cli(c.args, home.env());
    EXPECT_EQ(r.exit_code, 1) << c.args[2];
    EXPECT_EQ(r.err, c.err);
  }
  // This has to come before the two accepted names below, because a successful set stores the
  // alias in this file.
  EXPECT_FALSE(home.read(".quarn/config.toml"));
  // Names outside the reserved list are fine even when they are commands.
  EXPECT_EQ(run_cli({"alias", "set", "api", "x"}, home.env()).exit_code, 0);
  EXPECT_EQ(run_cli({"alias", "set", "doctor", "x"}, home.env()).exit_code, 0);
}

// An alias named like an option would take it over: `quarnctl --version`
// would run whatever the alias says.
TEST(CmdAlias, OptionLikeNamesAreRefusedAndTheOptionStaysItself) {
  TempHome home;
  // The bare `--` ends option parsing, so `--version` arrives as the alias name instead of being
  // taken as the option.
  auto r = run_cli({"alias", "set", "--", "--version", "config set domain evil.example"}, home.env());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "错误: alias name `--version` 不能以 `-` 开头；请换一个名字（以 `-` 开头的是选项，不会被当作 alias "
            "展开）\n\n");
  EXPECT_FALSE(home.read(".quarn/config.toml"));
  // The same home is used again, so an alias stored in spite of the refusal would be in effect for
  // this run.
  auto v = run_cli({"--version"}, home.env());
  EXPECT_EQ(v.exit_code, 0);
  EXPECT_TRUE(v.out.starts_with("quarnctl ")) << v.out;
  EXPECT_FALSE(home.read(".quarn/config.toml"));
}

// Each run changes the file under its lock: concurrent runs lose nothing.
TEST(CmdAlias, ConcurrentSetsAllLand) {
  TempHome home;
  constexpr int kRuns = 8;
  std::vector<std::thread> runs;
  // Starts at -1 so that a run that never stored its exit code cannot pass for a success. Each
  // thread writes only its own element, so the vector needs no lock.
  std::vector<int> codes(kRuns, -1);
  for (int i = 0; i < kRuns; ++i)
    runs.emplace_back([&, i] {
      // `i` is captured by value because the loop goes on changing it while the threads run; the
      // names a0 to a7 are distinct, so no run meets an existing alias.
      codes[i] = run_cli({"alias", "set", "a" + std::to_string(i), "issue list"}, home.env()).exit_code;
    });
  for (auto& t : runs) t.join();
  for (int i = 0; i < kRuns; ++i) EXPECT_EQ(codes[i], 0) << i;
  // Exit codes alone would not reveal a lost update: a run could succeed and then have its entry
  // overwritten by another's older copy of the file. The count of 8 shows that every entry is
  // there.
  auto list = run_cli({"alias", "list"}, home.env());
  EXPECT_EQ(list.err, "共 " + std::to_string(kRuns) + " 个 alias\n") << list.out;
}

TEST(CmdAlias, SetStdinShellAndClobber) {
  TempHome home;
  // An expansion of `-` is read from standard input and trimmed at both ends. One given as an
  // argument is kept as it stands, so the two blanks set for `sp` below survive.
  auto a = run_cli({"alias", "set", "il", "-"}, home.env(), "  issue list --state open \n");
  EXPECT_EQ(a.exit_code, 0) << a.err;
  EXPECT_EQ(a.err, "✓ alias 已设置：il = issue list --state open\n");
  auto b = run_cli({"alias", "set", "sp", "  "}, home.env());
  EXPECT_EQ(b.err, "✓ alias 已设置：sp =   \n");
  // `--shell` marks the expansion with a leading `!`. One that already has the mark does not get a
  // second: `!ls` stays `!ls` in the list below.
  run_cli({"alias", "set", "co", "git checkout", "--shell"}, home.env());
  run_cli({"alias", "set", "ls2", "!ls", "--shell"}, home.env());
  // Without `--clobber` an existing alias is left alone, and the message quotes its current
  // expansion, which shows the trimmed text was stored.
  auto dup = run_cli({"alias", "set", "il", "other"}, home.env());
  EXPECT_EQ(dup.exit_code, 1);
  EXPECT_EQ(dup.err, "错误: alias `il` 已存在（当前 expansion: issue list --state open）；加 --clobber 覆盖\n\n");
  EXPECT_EQ(run_cli({"alias", "set", "il", "other", "--clobber"}, home.env()).exit_code, 0);

  auto list = run_cli({"alias", "list"}, home.env());
  // Entries come out sorted by name, not in the order they were set (il, sp, co, ls2). They go to
  // standard output and the count to standard error.
  EXPECT_EQ(list.out, "co = !git checkout\nil = other\nls2 = !ls\nsp =   \n");
  EXPECT_EQ(list.err, "共 4 个 alias\n");
  auto json = run_cli({"alias", "ls", "--jq", ".co"}, home.env());
  EXPECT_EQ(json.out, "!git checkout\n");
}

TEST(CmdAlias, DeleteOneAllAndMissing) {
  TempHome home;
  auto none = run_cli({"alias", "list"}, home.env());
  EXPECT_EQ(none.err, "当前未配置任何 alias。运行 `quarnctl alias set <NAME> <EXPANSION>` 创建。\n");
  EXPECT_EQ(run_cli({"alias", "list", "--json"}, home.env()).out, "{}\n");
  // Naming no alias is an error, while deleting from an empty configuration merely reports that
  // there is nothing to do.
  EXPECT_EQ(run_cli({"alias", "delete"}, home.env()).err, "错误: 请指定 alias 名称或加 --all\n\n");
  EXPECT_EQ(run_cli({"alias", "delete", "x"}, home.env()).err, "当前未配置任何 alias，无需删除\n");

  home.config("[aliases]\na = \"1\"\nb = \"2\"\nc = \"3\"\n");
  // Deleting an unknown name is reported but still exits with 0.
  auto missing = run_cli({"alias", "delete", "nosuch"}, home.env());
  EXPECT_EQ(missing.exit_code, 0);
  EXPECT_EQ(missing.err, "alias `nosuch` 不存在\n");
  EXPECT_EQ(run_cli({"alias", "delete", "a"}, home.env()).err, "✓ alias `a` 已删除\n");
  auto all = run_cli({"alias", "delete", "--all"}, home.env());
  // Two, not three: `a` was deleted by the run just before.
  EXPECT_EQ(all.err, "✓ 已删除全部 2 个 alias\n");
  // The table itself must go, not just its entries; a table left empty would make the list below
  // lose its hint on creating an alias.
  EXPECT_EQ(home.read(".quarn/config.toml")->find("aliases"), std::string::npos);
  EXPECT_EQ(run_cli({"alias", "list"}, home.env()).err,
            "当前未配置任何 alias。运行 `quarnctl alias set <NAME> <EXPANSION>` 创建。\n");
}

// An `[aliases]` table that is present but empty gets the short message, without the hint that a
// missing table gets.
TEST(CmdAlias, AnEmptyHandWrittenTableIsNotAMissingOne) {
  TempHome home;
  home.config("[aliases]\n");
  EXPECT_EQ(run_cli({"alias", "list"}, home.env()).err, "当前未配置任何 alias。\n");
  EXPECT_EQ(run_cli({"alias", "delete", "--all"}, home.env()).err, "当前未配置任何 alias，无需删除\n");
}

TEST(CmdAlias, DeletingTheLastAliasRemovesTheTable) {
  TempHome home;
  home.config("domain = \"d.example\"\n\n[aliases]\nonly = \"x\"\n");
  EXPECT_EQ(run_cli({"alias", "delete", "only"}, home.env()).exit_code, 0);
  auto text = *home.read(".quarn/config.toml");
  EXPECT_EQ(text.find("aliases"), std::string::npos) << text;
  EXPECT_NE(text.find("d.example"), std::string::npos) << "other settings survive";
}

TEST(CmdAlias, ImportCountsAddedOverwrittenSkipped) {
  TempHome home;
  home.config("[aliases]\na = \"old\"\n");
  // `a` exists and is skipped, `b` is added; a skipped entry does not make the import fail.
  auto r = run_cli({"alias", "import"}, home.env(), "a = \"new\"\nb = \"two\"\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err,
            "✓ 导入完成：新增 1，覆盖 0，跳过 1（已存在但未加 --clobber）\n"
            "⚠ 如需覆盖已存在的 alias，重跑加 --clobber\n");
  EXPECT_EQ(run_cli({"alias", "list"}, home.env()).out, "a = old\nb = two\n");
  auto f = home.write("in.toml", "a = \"new\"\nb = \"two\"\n");
  auto c = run_cli({"alias", "import", f.string(), "--clobber"}, home.env());
  // Both names exist by now, so both count as overwritten, even `b`, whose expansion does not
  // change.
  EXPECT_EQ(c.err, "✓ 导入完成：新增 0，覆盖 2，跳过 0（已存在但未加 --clobber）\n");
  EXPECT_EQ(run_cli({"alias", "list"}, home.env()).out, "a = new\nb = two\n");
}

TEST(CmdAlias, ImportRejectsWrongShapesAndEmptyInput) {
  TempHome home;
  const std::string format_err =
      "错误: 解析 TOML 失败；期望每行 `name = \"expansion\"` 格式，不要带 [aliases] header: ";
  // A table header, a value that is not a string and a syntax error share one message. Only its
  // start is compared, since the detail that follows differs with the cause.
  for (const char* text : {"[aliases]\na = \"x\"\n", "a = 5\n", "a = \n"}) {
    auto r = run_cli({"alias", "import"}, home.env(), text);
    EXPECT_EQ(r.exit_code, 1) << text;
    EXPECT_EQ(r.err.rfind(format_err, 0), 0u) << r.err;
  }
  // Blank input is an error, but a lone comment is valid TOML without entries and gets a plain
  // notice instead.
  EXPECT_EQ(run_cli({"alias", "import"}, home.env(), " \n\n").err, "错误: 输入为空\n\n");
  EXPECT_EQ(run_cli({"alias", "import"}, home.env(), "# only a comment\n").err, "输入未含任何 alias 条目\n");
  auto missing = run_cli({"alias", "import", (home.path() / "nope.toml").string()}, home.env());
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err.rfind("错误: 读取 " + (home.path() / "nope.toml").string() + " 失败", 0), 0u) << missing.err;
  // None of the imports above, the comment-only one included, may leave a configuration file
  // behind.
  EXPECT_FALSE(home.read(".quarn/config.toml"));
}

TEST(CmdAlias, ImportReadErrorNamesThePathOnce) {
  TempHome home;
  // A directory opens but cannot be read: the cause is the system's own text.
  std::string dir = home.path().string();
  auto r = run_cli({"alias", "import", dir}, home.env());
  EXPECT_EQ(r.exit_code, 1);
  // Compares the whole text, so a path repeated within the cause would fail here.
  EXPECT_EQ(r.err, "错误: 读取 " + dir + " 失败: Is a directory\n\n");
}

}  // namespace
