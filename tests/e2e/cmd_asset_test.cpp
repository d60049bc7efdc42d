// asset through the real binary: a download lands in the working copy's
// folder, and the exit codes of a refused deletion and of a missing strategy.
#include <gtest/gtest.h>

#include <string>

#include "cmd_fixture.h"

namespace quarn::test {
namespace {

const std::string kSha = "0123456789abcdef0123456789abcdef01234567";

class CmdAsset : public CmdFixture {};

TEST_F(CmdAsset, DownloadWritesTheFileAndDeletionsReportRefusals) {
  fake.on("GET", "/g/r/-/commit-assets/download/" + kSha + "/report.txt",
          Reply{.body = "report", .content_type = "text/plain"});
  repo.write("out/.keep", "");
  auto r = cli({"asset", "download", kSha, "report.txt", "-o", "out"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(repo.read("out/report.txt").value_or(""), "report");
  EXPECT_EQ(fake.requests().back().header("Authorization").value_or(""), "Bearer " + token);

  fake.on("DELETE", "/g/r/-/files/x.txt", Reply{.status = 403, .body = R"({"errmsg":"forbidden"})"});
  auto del = cli({"asset", "delete", "x.txt", "--type", "file", "-y"});
  EXPECT_EQ(del.exit_code, 1);
  EXPECT_EQ(del.err.find("✓"), std::string::npos) << del.err;

  auto clean = cli({"asset", "clean"});
  EXPECT_EQ(clean.exit_code, 0);
  EXPECT_EQ(clean.err, "请指定删除策略，使用 -h 查看帮助\n");
}

}  // namespace
}  // namespace quarn::test
