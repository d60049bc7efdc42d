// knowledge: view, query, models and delete against the fake platform; the
// score threshold accepts decimal and exponent notation only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"
#include "cli/commands/knowledge/common.h"

namespace quarn::test {
namespace {

// Each test registers canned replies by method and path, runs a whole command line, then compares
// the exit code, stdout and stderr with fixed text. Replies have to be registered before the run
// that needs them. The recorded requests show what was sent, and a count of zero proves that a
// command stopped before the network. Results go to stdout, while notes and errors go to stderr,
// so the two are checked apart.
class Knowledge : public HandlerTest {};

TEST_F(Knowledge, ViewPrintsLabelledLines) {
  // A vector of replies is used up in order, one per request, so the three view runs below depend
  // on their sequence.
  fake.on("GET", "/g/r/-/knowledge/base",
          std::vector<Reply>{{.body = R"({"id":"kb1","last_commit_sha":"abc","embedding_model":{"dimension":8},
                                         "include":"**/*.md","statistics":{"count":3}})"},
                             {.body = "null"},
                             {.body = R"({"id":"kb1","metadata":{"processing":{"chunk_size":512}}})"}});
  auto r = run({"knowledge", "view"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // The model object has a dimension but no name, so its label stays with an empty value, as does
  // the absent exclude. Values start after a 21-character label column.
  EXPECT_EQ(r.out,
            "ID                   kb1\n"
            "LastCommitSha        abc\n"
            "Model                \n"
            "Include              **/*.md\n"
            "Exclude              \n");
  r = run({"knowledge", "view"});  // null: no Model line
  EXPECT_EQ(r.out, "ID                   \nLastCommitSha        \nInclude              \nExclude              \n");
  // JSON output keeps fields the labelled view has no line for, such as metadata, and indents by
  // two spaces.
  r = run({"knowledge", "view", "--json"});
  EXPECT_EQ(
      r.out,
      "{\n  \"id\": \"kb1\",\n  \"metadata\": {\n    \"processing\": {\n      \"chunk_size\": 512\n    }\n  }\n}\n");
}

TEST_F(Knowledge, ReadingCommandsGoOutWithAnEmptyRepository) {
  fake.on("GET", "//-/knowledge/embedding/models", Reply{.body = R"([{"name":"a","dimension":1},{"name":"b"},{}])"});
  auto r = run({"knowledge", "models"}, {.repo = ""});
  ASSERT_EQ(r.exit, 0) << r.err;
  // An entry without a name still takes a line, so three entries give three lines.
  EXPECT_EQ(r.out, "a\nb\n\n");
  ASSERT_EQ(fake.request_count(), 1u);
  // The empty repository sits between two slashes, which gives the leading double slash. Delete
  // refuses the same value.
  EXPECT_EQ(fake.requests()[0].path, "//-/knowledge/embedding/models");
}

TEST_F(Knowledge, QueryBodyAndHitLines) {
  fake.on("POST", "/g/r/-/knowledge/base/query",
          Reply{.body = R"([{"chunk":"c","score":0.87654,"metadata":{"url":"u1","type":3}},{"metadata":{"type":"doc"}},
                      {"score":1}])"});
  auto r = run({"knowledge", "query", "-q", "how to"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // A hit prints as url;score;type with four decimals. A missing score becomes 0.0000, and a
  // missing url or type becomes a dash. The numeric type 3 also becomes a dash, since it is not a
  // string.
  EXPECT_EQ(r.out, "u1;0.8765;-\n-;0.0000;doc\n-;1.0000;-\n");
  run({"knowledge", "query", "-q", "x", "--top-k", "5", "--score-threshold", "0.5"});
  run({"knowledge", "query", "-q", "x", "--top-k", "-3"});
  auto reqs = fake.requests();
  EXPECT_EQ(reqs[0].body, R"({"query":"how to"})");
  // Options that were not given are left out of the body. Keys come out in alphabetical order, not
  // in the order of the arguments.
  EXPECT_EQ(reqs[1].body, R"({"query":"x","score_threshold":0.5,"top_k":5})");
  EXPECT_EQ(reqs[2].body, R"({"query":"x","top_k":-3})");
}

TEST_F(Knowledge, EmptyListsPrintNothingOrBrackets) {
  // A single Reply answers repeated requests, here two per path. Both an empty array and null
  // count as an empty list.
  fake.on("POST", "/g/r/-/knowledge/base/query", Reply{.body = "[]"});
  fake.on("GET", "/g/r/-/knowledge/embedding/models", Reply{.body = "null"});
  EXPECT_EQ(run({"knowledge", "query", "-q", "x"}).out, "");
  EXPECT_EQ(run({"knowledge", "models"}).out, "");
  EXPECT_EQ(run({"knowledge", "query", "-q", "x", "--json"}).out, "[]\n");
  EXPECT_EQ(run({"knowledge", "models", "--json"}).out, "[]\n");
}

TEST_F(Knowledge, DeleteAsksFirst) {
  fake.on("DELETE", "/g/r/-/knowledge/base", Reply{.status = 204});
  // Just "y" is not enough to confirm: the command cancels with exit 0 and sends nothing.
  auto r = run({"knowledge", "delete"}, {.stdin_text = "y\n"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "确认删除知识库？此操作不可撤销 (yes/no): ");
  EXPECT_EQ(r.err, "已取消\n");
  EXPECT_EQ(fake.request_count(), 0u);
  r = run({"knowledge", "delete"}, {.stdin_text = "yes\n"});
  EXPECT_EQ(r.err, "✓ 知识库已删除\n");
  r = run({"knowledge", "delete", "-y", "--json"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "✓ 知识库已删除\n");
  // The confirmed run and the -y run each sent one DELETE; the cancelled one added none.
  EXPECT_EQ(fake.request_count(), 2u);
}

TEST_F(Knowledge, DeleteOutcomes) {
  struct Case {
    Reply reply;
    int exit;
    const char* err;
  };
  // A 2xx status is not enough when the body parses: success false or a nonzero code means
  // failure, with the message or a fixed text as reason. An unparsable body leaves the status to
  // decide. A 404 exits with 0 and passes its body on.
  const Case cases[] = {
      {{.status = 200, .body = R"({"code":0,"success":true})"}, 0, "✓ 知识库已删除\n"},
      {{.status = 200, .body = "not json"}, 0, "✓ 知识库已删除\n"},
      // A refusal in the body is no deletion.
      {{.status = 200, .body = R"({"success":false,"message":"busy"})"}, 1, "✗ 知识库删除失败: busy\n"},
      {{.status = 200, .body = R"({"code":7})"}, 1, "✗ 知识库删除失败: 平台拒绝了删除请求\n"},
      {{.status = 404, .body = "no knowledge base"}, 0, "no knowledge base\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    // A fresh platform per case keeps replies and recorded requests apart from the fixture's own.
    FakePlatform f;
    f.on("DELETE", "/g/r/-/knowledge/base", c.reply);
    auto r = run_handler({"knowledge", "delete", "-y"}, f);
    EXPECT_EQ(r.exit, c.exit);
    EXPECT_EQ(r.err, c.err);
  }
  fake.on("DELETE", "/g/r/-/knowledge/base", Reply{.status = 403, .body = R"({"errmsg":"denied"})"});
  auto r = run({"knowledge", "delete", "-y"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err.find("✓"), std::string::npos);
}

TEST_F(Knowledge, DeleteRefusesAnEmptyRepositoryBeforeSending) {
  // With -y there is no prompt to stop at, so the refusal must come from the repository check.
  auto r = run({"--repo", "", "knowledge", "delete", "-y"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("仓库路径不能为空"), std::string::npos) << r.err;
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Knowledge, BadScoresAndCountsStopAtTheParser) {
  // Hexadecimal and leading blanks are forms that strtod would accept, so they guard against a
  // plain library conversion. Exit 2 marks a parser error, unlike the 1 of a handler's refusal.
  for (const char* score : {"half", "0x10", "0.5x", " 1", ""}) {
    SCOPED_TRACE(std::string("'") + score + "'");
    auto r = run({"knowledge", "query", "-q", "x", "--score-threshold", score});
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_NE(r.err.find("invalid float literal"), std::string::npos) << r.err;
  }
  // This is one more than the largest 32-bit signed integer.
  EXPECT_EQ(run({"knowledge", "query", "-q", "x", "--top-k", "2147483648"}).exit, 2);
  EXPECT_EQ(run({"knowledge", "query"}).exit, 2);
}

// The handler converts the text the check let through.
TEST(KnowledgeScore, ConvertsWhatTheCheckAccepts) {
  using quarn::cli::knowledge::parse_score;
  EXPECT_EQ(parse_score("1e-3"), 1e-3);
  EXPECT_EQ(parse_score("-0.25"), -0.25);
  EXPECT_EQ(parse_score("7"), 7.0);
  // The empty, hexadecimal and leading-blank texts are also in the parser test above; both checks
  // must refuse them alike.
  EXPECT_FALSE(parse_score(""));
  EXPECT_FALSE(parse_score("0x10"));
  EXPECT_FALSE(parse_score(" 1"));
  EXPECT_FALSE(parse_score("1 "));
}

}  // namespace
}  // namespace quarn::test
