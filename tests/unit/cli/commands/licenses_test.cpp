// licenses in-process: the compiled-in dependency list.
#include <gtest/gtest.h>

#include <string>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

// Runs the licenses command in the test process and checks what lands on each stream: the table or
// JSON on standard output, counts and notes on standard error.
class Licenses : public HandlerTest {};

TEST_F(Licenses, TableOnStandardOutputCountOnStandardError) {
  auto r = run({"licenses"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // rfind from position 0 can match nowhere but at the start, so this is a starts-with test.
  EXPECT_EQ(r.out.rfind("Name ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\ncurl "), std::string::npos) << r.out;
  EXPECT_EQ(r.err.rfind("quarnctl 第三方依赖（共 ", 0), 0u) << r.err;
  auto summary = run({"licenses", "--summary", "--license", "curl"});
  EXPECT_EQ(summary.out.rfind("License", 0), 0u) << summary.out;
  EXPECT_EQ(summary.err, "quarnctl 第三方依赖按 license 聚合（共 1 个依赖）\n");
}

TEST_F(Licenses, MissesAreNotesAndJsonIsExact) {
  EXPECT_EQ(run({"licenses", "--license", "none-such"}).err, "没有匹配的依赖\n");
  EXPECT_EQ(run({"licenses", "--license", "none-such", "--json"}).out, "[]\n");
  // Names match by exact case, so CURL misses curl, yet a miss still exits with 0.
  auto miss = run({"licenses", "CURL"});
  EXPECT_EQ(miss.exit, 0);
  EXPECT_EQ(miss.out, "");
  EXPECT_EQ(miss.err, "未找到依赖 CURL（提示：name 区分大小写，运行 `quarnctl licenses` 查看全部）\n");
  auto one = run({"licenses", "curl", "--json"});
  EXPECT_EQ(one.out.rfind("[\n  {\n    \"authors\": ", 0), 0u) << one.out;
  EXPECT_NE(one.out.find("\"name\": \"curl\""), std::string::npos) << one.out;
}

}  // namespace
}  // namespace quarn::test
