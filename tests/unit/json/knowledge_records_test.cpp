// Knowledge-base records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/records/knowledge.h"
#include "records_support.h"

namespace quarn::api {
namespace {

using json::decode;
using record_testing::error_of;
using record_testing::out;

// Reads knowledge-base descriptions, search hits and model lists, and writes the query sent to
// obtain hits. Refusals here look for a fragment of the message, so its column may change without
// failing them.
TEST(KnowledgeRecords, InfoHitsAndModels) {
  EXPECT_EQ(out<KnowledgeBaseInfoRes>(R"({"metadata":{"processing":{"chunk_size":512}},"issue_sync_enabled":false})"),
            R"({"issue_sync_enabled":false,"metadata":{"processing":{"chunk_size":512}}})");
  EXPECT_EQ(out<KnowledgeBaseInfoRes>("[]"), "{}");
  // The issue labels are not plain strings, so a list holding one is refused.
  EXPECT_NE(error_of<KnowledgeBaseInfoRes>(R"({"metadata":{"issue":{"labels":["a"]}}})").find("invalid type"),
            std::string::npos);
  EXPECT_NE(error_of<KnowledgeBaseInfoRes>(R"({"id":"a","id":"b"})").find("duplicate field `id`"), std::string::npos);
  // The score is a floating-point member, so 1 is written back as 1.0. Hit metadata is free JSON:
  // a null nested in it stays, and the later `url` wins, while metadata that is itself null is
  // dropped.
  EXPECT_EQ(out<std::vector<QueryKnowledgeBaseRes>>(
                R"([{"score":1,"metadata":{"n":1,"a":[1],"o":{"x":null},"url":"u1","url":"u2"}},{"metadata":null}])"),
            R"([{"metadata":{"a":[1],"n":1,"o":{"x":null},"url":"u2"},"score":1.0},{}])");
  EXPECT_NE(error_of<std::vector<EmbeddingModel>>("{}").find("expected a sequence"), std::string::npos);
  EXPECT_NE(error_of<std::vector<EmbeddingModel>>("[null]").find("struct EmbeddingModel"), std::string::npos);
  EXPECT_NE(error_of<std::vector<EmbeddingModel>>(R"([{"dimension":1.5}])").find("invalid type"), std::string::npos);
}

TEST(KnowledgeRecords, QueryBodyLeavesAbsentMembersOut) {
  EXPECT_EQ(json::encode_compact(QueryKnowledgeBaseReq{.query = "q"}), R"({"query":"q"})");
  // Designated initializers must follow the order in which the struct declares its members, or the
  // code does not compile.
  EXPECT_EQ(json::encode_compact(QueryKnowledgeBaseReq{.query = "q", .score_threshold = 0.5, .top_k = 5}),
            R"({"query":"q","score_threshold":0.5,"top_k":5})");
}

}  // namespace
}  // namespace quarn::api
