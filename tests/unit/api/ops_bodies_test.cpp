// Operation body records as request bodies.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "api/client/client.h"
#include "api/ops/build.h"
#include "api/ops/common.h"
#include "api/ops/issues.h"
#include "api/ops/pulls.h"
#include "api/ops/releases.h"
#include "api/ops/repo_labels.h"
#include "api/ops/workspace.h"

namespace quarn::api {
namespace {

// Compares the text that encode_body makes of request records with exact strings, so key order and
// spacing count as much as the values. A member left unset gives no key, while a member set to
// false or to something empty is still written. No client or server takes part.
TEST(OperationBodies, CompactJsonInDeclarationOrder) {
  EXPECT_EQ(encode_body(CreateLabelBody{.name = "bug"}), R"({"name":"bug"})");
  EXPECT_EQ(encode_body(UpdateLabelBody{.new_name = "b"}), R"({"new_name":"b"})");
  EXPECT_EQ(encode_body(UpdatePullBody{}), "{}");
  // Designated initializers must follow declaration order, so each expected string lists its keys
  // in the order of the initializers.
  EXPECT_EQ(encode_body(UpdatePullBody{.body = "x", .title = "t"}), R"({"body":"x","title":"t"})");
  // An empty list and an unset one are different requests: this one writes "labels":[], the next
  // gives {}.
  EXPECT_EQ(encode_body(LabelNamesBody{.labels = std::vector<std::string>{}}), R"({"labels":[]})");
  EXPECT_EQ(encode_body(LabelNamesBody{}), "{}");
  EXPECT_EQ(encode_body(AssigneesBody{.assignees = std::vector<std::string>{"a", "b"}}), R"({"assignees":["a","b"]})");
  EXPECT_EQ(encode_body(CreateCommentBody{.body = "hi", .work_mode = false}), R"({"body":"hi","work_mode":false})");
  // Presence decides, not truth: a member set to false must reach the server.
  EXPECT_EQ(encode_body(UpdateIssueBody{.invisible = false}), R"({"invisible":false})");
  EXPECT_EQ(encode_body(UpdateIssueBody{.body = "b", .state = "closed", .title = "t"}),
            R"({"body":"b","state":"closed","title":"t"})");
  EXPECT_EQ(encode_body(UpdateCommentBody{.body = "c"}), R"({"body":"c"})");
  EXPECT_EQ(encode_body(UpdateReleaseBody{.draft = false}), R"({"draft":false})");
  EXPECT_EQ(encode_body(StartBuildBody{}), "{}");
  EXPECT_EQ(encode_body(StartBuildBody{.event = "api_trigger", .sha = "abc"}),
            R"({"event":"api_trigger","sha":"abc"})");
  // The rule holds inside nested records as well: the empty map is kept as {}, and npc writes just
  // the member that was set.
  EXPECT_EQ(
      encode_body(StartBuildBody{.env = std::map<std::string, std::string>{}, .npc = StartBuildNpc{.workMode = false}}),
      R"({"env":{},"npc":{"workMode":false}})");
  // A nested record that is set but has no members set still appears as {}, unlike the unset npc
  // of StartBuildBody{} above.
  EXPECT_EQ(encode_body(StartBuildBody{.npc = StartBuildNpc{}}), R"({"npc":{}})");
  EXPECT_EQ(encode_body(DeleteWorkspaceBody{.pipelineId = "p", .sn = "s"}), R"({"pipelineId":"p","sn":"s"})");
  EXPECT_EQ(encode_body(TransferBody{.source = "a", .target = "b"}), R"({"source":"a","target":"b"})");
  EXPECT_EQ(encode_body(MemberAccessBody{.access_level = "Developer", .is_outside_collaborator = false}),
            R"({"access_level":"Developer","is_outside_collaborator":false})");
}

}  // namespace
}  // namespace quarn::api
