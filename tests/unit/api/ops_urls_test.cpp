// Every operation fills its row's URL template.
#include <gtest/gtest.h>

#include <string>

#include "api/ops/build.h"
#include "api/ops/git.h"
#include "api/ops/git_settings.h"
#include "api/ops/issues.h"
#include "api/ops/organizations.h"
#include "api/ops/pulls.h"
#include "api/ops/releases.h"
#include "api/ops/repo_labels.h"
#include "api/ops/repositories.h"
#include "api/ops/users.h"
#include "api/ops/workspace.h"
#include "ops_support.h"

namespace quarn::api {
namespace {

using testing::kClient;

// Checks the URL each operation yields from its template, and which message an empty parameter is
// refused with, all without sending a request. The table test uses the shared constant client and
// compares finished strings: label names are escaped ("x#y" gives x%23y), whereas refs, tags and
// file paths keep their slashes. The refusal test builds a client of its own, because it changes
// the no_repo reason halfway through. That reason replaces the general message for an empty
// repository and leaves the messages of other parameters alone.
TEST(OperationUrls, EveryRowFillsItsTemplate) {
  const ApiClient& c = kClient;
  struct Case {
    std::string got, want;
  } cases[] = {
      {create_label.url(c, "g/r"), "https://api.x.com/g/r/-/labels"},
      {list_labels.url(c, "g/sub/r"), "https://api.x.com/g/sub/r/-/labels"},
      {update_label.url(c, "g/r", "bug fix"), "https://api.x.com/g/r/-/labels/bug%20fix"},
      {get_pipeline_settings.url(c, "g/r"), "https://api.x.com/g/r/-/settings/pipeline"},
      {list_user_pinned_repos.url(c, "alice"), "https://api.x.com/users/alice/pinned-repos"},
      {get_repo.url(c, "g/r"), "https://api.x.com/g/r"},
      {list_sub_groups.url(c, "g/sub"), "https://api.x.com/g/sub/-/sub-groups"},
      {get_commit.url(c, "g/r", "feature/x"), "https://api.x.com/g/r/-/git/commits/feature/x"},
      {get_content.url(c, "g/r", "src/main.rs"), "https://api.x.com/g/r/-/git/contents/src/main.rs"},
      {get_content.url(c, "g/r", ""), "https://api.x.com/g/r/-/git/contents/"},
      {list_commits.url(c, "g/r"), "https://api.x.com/g/r/-/git/commits"},
      {delete_commit_asset.url(c, "g/r", "abc", "9"), "https://api.x.com/g/r/-/git/commit-assets/abc/9"},
      {list_commit_assets.url(c, "g/r", "abc"), "https://api.x.com/g/r/-/git/commit-assets/abc"},
      {get_head.url(c, "g/r"), "https://api.x.com/g/r/-/git/head"},
      {list_pulls.url(c, "g/r"), "https://api.x.com/g/r/-/pulls"},
      {get_pull.url(c, "g/r", "007"), "https://api.x.com/g/r/-/pulls/007"},
      {update_pull.url(c, "g/r", "7"), "https://api.x.com/g/r/-/pulls/7"},
      {list_pull_assignees.url(c, "g/r", "7"), "https://api.x.com/g/r/-/pulls/7/assignees"},
      {add_pull_assignees.url(c, "g/r", "7"), "https://api.x.com/g/r/-/pulls/7/assignees"},
      {remove_pull_assignees.url(c, "g/r", "7"), "https://api.x.com/g/r/-/pulls/7/assignees"},
      {list_pull_comments.url(c, "g/r", "7"), "https://api.x.com/g/r/-/pulls/7/comments"},
      {create_pull_comment.url(c, "g/r", "7"), "https://api.x.com/g/r/-/pulls/7/comments"},
      {list_pull_labels.url(c, "g/r", -3), "https://api.x.com/g/r/-/pulls/-3/labels"},
      {set_pull_labels.url(c, "g/r", "7"), "https://api.x.com/g/r/-/pulls/7/labels"},
      {add_pull_labels.url(c, "g/r", "7"), "https://api.x.com/g/r/-/pulls/7/labels"},
      {clear_pull_labels.url(c, "g/r", "7"), "https://api.x.com/g/r/-/pulls/7/labels"},
      {remove_pull_label.url(c, "g/r", "7", "x#y"), "https://api.x.com/g/r/-/pulls/7/labels/x%23y"},
      {list_issues.url(c, "g/r"), "https://api.x.com/g/r/-/issues"},
      {get_issue.url(c, "g/r", 12), "https://api.x.com/g/r/-/issues/12"},
      {update_issue.url(c, "g/r", 12), "https://api.x.com/g/r/-/issues/12"},
      {list_issue_comments.url(c, "g/r", 12), "https://api.x.com/g/r/-/issues/12/comments"},
      {create_issue_comment.url(c, "g/r", 12), "https://api.x.com/g/r/-/issues/12/comments"},
      {update_issue_comment.url(c, "g/r", 12, 345), "https://api.x.com/g/r/-/issues/12/comments/345"},
      {add_issue_assignees.url(c, "g/r", "012"), "https://api.x.com/g/r/-/issues/012/assignees"},
      {set_issue_assignees.url(c, "g/r", "12"), "https://api.x.com/g/r/-/issues/12/assignees"},
      {remove_issue_assignees.url(c, "g/r", "12"), "https://api.x.com/g/r/-/issues/12/assignees"},
      {list_user_issues.url(c), "https://api.x.com/user/issues"},
      {get_user_info.url(c), "https://api.x.com/user"},
      {list_releases.url(c, "g/r"), "https://api.x.com/g/r/-/releases"},
      {get_latest_release.url(c, "g/r"), "https://api.x.com/g/r/-/releases/latest"},
      {get_release_by_tag.url(c, "g/r", "v1/rc"), "https://api.x.com/g/r/-/releases/tags/v1/rc"},
      {update_release.url(c, "g/r", "5"), "https://api.x.com/g/r/-/releases/5"},
      {delete_release.url(c, "g/r", "5"), "https://api.x.com/g/r/-/releases/5"},
      {delete_release_asset.url(c, "g/r", "5", "6"), "https://api.x.com/g/r/-/releases/5/assets/6"},
      {start_build.url(c, "g/r"), "https://api.x.com/g/r/-/build/start"},
      {list_build_logs.url(c, "g/r"), "https://api.x.com/g/r/-/build/logs"},
      {get_build_status.url(c, "g/r", "cnb-1-2"), "https://api.x.com/g/r/-/build/status/cnb-1-2"},
      {list_workspaces.url(c), "https://api.x.com/workspace/list"},
      {delete_workspace.url(c), "https://api.x.com/workspace/delete"},
  };
  for (const auto& cs : cases) EXPECT_EQ(cs.got, cs.want);
}

// A repository left empty because the context found none is refused with the
// context's reason; every other empty parameter keeps the encoder's refusal.
TEST(OperationUrls, AnEmptyRepositoryIsRefusedWithTheReasonTheClientKeeps) {
  // The last argument is the repository, empty here, and is read back below as c.repo. The client
  // is a local, non-const one because no_repo is assigned later.
  ApiClient c = create_api_client("https://api.x.com/", "https://x.com/", "", "");
  // Runs the callable and gives back the message of the Error it throws. Exceptions of other types
  // are not caught and fail the test.
  auto refusal = [](auto&& make) -> std::string {
    try {
      make();
    } catch (const Error& e) {
      return e.message();
    }
    // Returned when nothing was thrown; it equals none of the expected messages, so a missing
    // refusal shows up as a plain mismatch.
    return "(none)";
  };
  // Must run before no_repo is set: without a stored reason the general message for an empty
  // repository path applies.
  EXPECT_EQ(refusal([&] { get_repo.url(c, c.repo); }), "仓库路径不能为空");
  // From here on the client has a reason to give, and the following checks depend on it.
  c.no_repo = "当前目录不是 Git 仓库。请在 Git 仓库目录下运行，或使用 `--repo <group>/<repo>` 指定仓库。";
  // Same call as before the assignment, now answered with the stored text word for word.
  EXPECT_EQ(refusal([&] { get_repo.url(c, c.repo); }), c.no_repo);
  // The number "7" is valid, so the refusal comes from the repository alone, and an operation with
  // further parameters gives the same reason.
  EXPECT_EQ(refusal([&] { get_pull.url(c, c.repo, "7"); }), c.no_repo);
  // The empty value is a group and not a repository, so it keeps its own message although no_repo
  // is set.
  EXPECT_EQ(refusal([&] { list_sub_groups.url(c, ""); }), "组织路径不能为空");
  // With a repository given, the stored reason stays out of it and the empty number is refused in
  // its own words.
  EXPECT_EQ(refusal([&] { get_pull.url(c, "g/r", ""); }), "编号不能为空");
  // A stored reason does not block a call that names its repository explicitly.
  EXPECT_EQ(get_pull.url(c, "g/r", "7"), "https://api.x.com/g/r/-/pulls/7");
}

}  // namespace
}  // namespace quarn::api
