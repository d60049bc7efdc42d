// Operation query records as query strings.
#include <gtest/gtest.h>

#include "api/ops/build.h"
#include "api/ops/common.h"
#include "api/ops/git.h"
#include "api/ops/issues.h"
#include "api/ops/organizations.h"
#include "api/ops/pulls.h"
#include "api/ops/repo_labels.h"
#include "api/ops/workspace.h"
#include "ops_support.h"

namespace quarn::api {
namespace {

using testing::q;

// Compares the text that q makes of query records with exact strings, which fixes the key order,
// the joining with "&" and the escaping together. An unset member leaves no key behind, and a
// record with nothing set gives an empty string. No request is sent.
TEST(OperationQueries, MembersInDeclarationOrderAbsentOnesLeftOut) {
  EXPECT_EQ(q(ListLabelsQuery{}), "");
  // Query values write a space as "+", whereas the request paths use "%20".
  EXPECT_EQ(q(ListLabelsQuery{.keyword = "a b"}), "keyword=a+b");
  EXPECT_EQ(q(ListLabelsQuery{.page = 2, .page_size = 30, .keyword = "k"}), "page=2&page_size=30&keyword=k");
  // Zero is a value and not a sign for unset, so page_size=0 is written; the -1 in the next check
  // also passes through unchanged.
  EXPECT_EQ(q(ListSubGroupsQuery{.search = "s", .page = 1, .page_size = 0}), "search=s&page=1&page_size=0");
  EXPECT_EQ(q(ListCommitsQuery{.sha = "m", .until = "u", .page = -1, .page_size = 100}),
            "sha=m&until=u&page=-1&page_size=100");
  EXPECT_EQ(q(ListPullsQuery{.page = 1, .page_size = 30, .state = "open"}), "page=1&page_size=30&state=open");
  // An explicit std::nullopt behaves like a member left out.
  EXPECT_EQ(q(ListPullsQuery{.labels_operator = std::nullopt, .base_ref = "main", .order_by = "-created"}),
            "base_ref=main&order_by=-created");
  // The comma-separated authors are one value, so the comma is escaped and the key appears once.
  EXPECT_EQ(q(ListIssuesQuery{.page = 1, .keyword = "k", .authors = "a,b", .close_time_end = "e"}),
            "page=1&keyword=k&authors=a%2Cb&close_time_end=e");
  EXPECT_EQ(q(ListUserIssuesQuery{.page_size = 5, .filter = "assigned", .created_time_end = "x"}),
            "page_size=5&filter=assigned&created_time_end=x");
  EXPECT_EQ(q(ListIssueCommentsQuery{.sort = "desc", .page = 2, .page_size = 9}), "sort=desc&page=2&page_size=9");
  EXPECT_EQ(q(PageQuery{.page = 3}), "page=3");
  EXPECT_EQ(q(ListBuildLogsQuery{.sn = "cnb-1"}), "sn=cnb-1");
  EXPECT_EQ(q(ListBuildLogsQuery{.event = "push", .page = 2, .sha = "abc"}), "event=push&page=2&sha=abc");
  // A slash is escaped in a query value, though it stays a separator in a path.
  EXPECT_EQ(q(ListWorkspacesQuery{.end = "e", .page = 1, .page_size = 2, .slug = "g/r"}),
            "end=e&page=1&page_size=2&slug=g%2Fr");
  EXPECT_EQ(q(GetContentQuery{.ref = "feature/x"}), "ref=feature%2Fx");
}

}  // namespace
}  // namespace quarn::api
