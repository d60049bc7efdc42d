// The label group through the real binary.
#include <gtest/gtest.h>

#include <string>

#include "e2e/cmd_fixture.h"

namespace {

using quarn::test::CmdFixture;
using quarn::test::Reply;

// Drives the label commands through cli and checks what reaches the terminal against what reaches
// the fake platform. The third argument of cli is the text the program reads on standard input,
// which answers the delete prompt.
class CmdLabel : public CmdFixture {};

TEST_F(CmdLabel, ListPrintsTheTableAndTheCount) {
  fake.on("GET", "/g/r/-/labels", Reply{.body = R"([{"name":"bug","color":"ff0000","description":"broken"}])"});
  auto r = cli({"label", "list"}, {{"COLUMNS", "100"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("bug"), std::string::npos);
  EXPECT_NE(r.out.find("broken"), std::string::npos);
  EXPECT_EQ(r.err, "显示 1 个标签\n");
}

TEST_F(CmdLabel, DeleteAsksAndACancelIsASuccess) {
  auto r = cli({"label", "delete", "bug"}, {}, "no\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "确认删除标签 bug？ (yes/no): ");
  EXPECT_EQ(r.err, "已取消\n");
  // Declining must leave the platform untouched; the DELETE reply is registered only after this
  // check.
  EXPECT_EQ(fake.request_count(), 0u);
  fake.on("DELETE", "/g/r/-/labels/bug", Reply{.status = 204});
  r = cli({"label", "delete", "bug"}, {}, "yes\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "✓ 标签 bug 已删除\n");
}

TEST_F(CmdLabel, CloneOfTheSameRepositoryFailsBeforeAnyRequest) {
  // The target is g/r, taken from the git remote, so naming g/r as the source makes both sides
  // equal.
  auto r = cli({"label", "clone", "g/r"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("源仓库与目标仓库相同（g/r），无需 clone"), std::string::npos) << r.err;
  EXPECT_EQ(fake.request_count(), 0u);
}

}  // namespace
