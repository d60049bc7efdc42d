// knowledge: every command parses into its record and, having no run
// function yet, ends with the not-yet error; the score threshold accepts
// decimal and exponent notation only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"
#include "cli/commands/knowledge/common.h"

namespace quarn::test {
namespace {

class Knowledge : public HandlerTest {};

struct Case {
  std::vector<std::string> args;
  const char* words;
};

TEST_F(Knowledge, EachCommandReachesTheNotYetError) {
  const Case cases[] = {
      {{"knowledge", "view"}, "knowledge view"},
      {{"knowledge", "query", "-q", "x"}, "knowledge query"},
      {{"knowledge", "query", "-q", "x", "--score-threshold", "0.5", "--top-k", "-2"}, "knowledge query"},
      {{"knowledge", "query", "-q", "x", "--score-threshold", "1e-3"}, "knowledge query"},
      {{"knowledge", "query", "-q", "x", "--score-threshold", "-0.25", "--top-k", "2147483647"}, "knowledge query"},
      {{"knowledge", "models"}, "knowledge models"},
      {{"knowledge", "delete"}, "knowledge delete"},
      {{"knowledge", "delete", "-y"}, "knowledge delete"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words + std::string(" / ") + std::to_string(c.args.size()));
    auto r = run(c.args);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, std::string("错误: 该命令尚未实现：quarnctl ") + c.words + "\n\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Knowledge, BadScoresAndCountsStopAtTheParser) {
  for (const char* score : {"half", "0x10", "0.5x", " 1", ""}) {
    SCOPED_TRACE(std::string("'") + score + "'");
    auto r = run({"knowledge", "query", "-q", "x", "--score-threshold", score});
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_NE(r.err.find("invalid float literal"), std::string::npos) << r.err;
  }
  EXPECT_EQ(run({"knowledge", "query", "-q", "x", "--top-k", "2147483648"}).exit, 2);
  EXPECT_EQ(run({"knowledge", "query"}).exit, 2);
}

// The handler converts the text the check let through.
TEST(KnowledgeScore, ConvertsWhatTheCheckAccepts) {
  using quarn::cli::knowledge::parse_score;
  EXPECT_EQ(parse_score("1e-3"), 1e-3);
  EXPECT_EQ(parse_score("-0.25"), -0.25);
  EXPECT_EQ(parse_score("7"), 7.0);
  EXPECT_FALSE(parse_score(""));
  EXPECT_FALSE(parse_score("0x10"));
  EXPECT_FALSE(parse_score(" 1"));
  EXPECT_FALSE(parse_score("1 "));
}

}  // namespace
}  // namespace quarn::test
