// Settings records and the branch protection request body.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/client/client.h"
#include "api/records/settings.h"
#include "records_support.h"

namespace quarn::api {
namespace {

using json::decode;
using json::encode_compact;
using json::write_compact;
using record_testing::error_of;

TEST(SettingsRecords, BodiesHoldPresentMembersInDeclarationOrder) {
  BranchProtection p;
  EXPECT_EQ(encode_compact(p), "{}");
  p.required_approved_review_count = 2;
  p.allow_pushes = false;
  EXPECT_EQ(encode_compact(p), R"({"allow_pushes":false,"required_approved_review_count":2})");
  PushLimitSettings pl = decode<PushLimitSettings>(R"({"check_single_push_number":true})");
  EXPECT_EQ(encode_compact(pl), R"({"check_single_push_number":true})");
  EXPECT_EQ(error_of<BranchProtection>(R"({"required_approved_review_ratio":50.5})"),
            "invalid type: floating point `50.5`, expected i64 at line 1 column 38");
  EXPECT_EQ(*decode<BranchProtection>(R"({"required_approved_review_ratio":50})").required_approved_review_ratio, 50);
  EXPECT_TRUE(decode<std::vector<BranchProtection>>("[]").empty());
}

// The body create_branch_protection and update_branch_protection send
// (through post_json and patch_json): the present members, compact, in
// declaration order whatever order they were set in.
TEST(SettingsRecords, BranchProtectionRequestBodyIsCompactInDeclarationOrder) {
  BranchProtection b;
  b.rule = "release/*";
  b.allow_pushes = false;
  EXPECT_EQ(encode_body(b), R"({"allow_pushes":false,"rule":"release/*"})");
  EXPECT_EQ(encode_body(BranchProtection{}), "{}");
  EXPECT_EQ(write_compact(serialize_branch_protection(b)), R"({"allow_pushes":false,"rule":"release/*"})");
}

}  // namespace
}  // namespace quarn::api
