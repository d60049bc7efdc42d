// This area's endpoint rows and the codecs of their query and body records,
// compiled once here.
#include "api/ops/pulls.h"

#include "api/ops/endpoint_impl.h"
#include "json/record_codec.h"

namespace quarn::api {

// LabelNamesBody is listed here although the issue label rows send it too: issues.h includes
// pulls.h, and issues.cpp leaves the record out of its own list. Taking it out here because no
// pull request row needs it any more would therefore also affect adding and setting labels on
// issues.
QUARN_RECORD_CODEC(ListPullsQuery, UpdatePullBody, LabelNamesBody, CreatePullBody, MergePullBody, PullReviewLineComment,
                   CreatePullReviewBody, ReplyPullReviewBody, UpdatePullCommentBody, ReviewersBody)
QUARN_OPS_COMPILE(list_pulls, create_pull, get_pull, update_pull, merge_pull, add_pull_reviewers, remove_pull_reviewers,
                  list_pull_assignees, add_pull_assignees, remove_pull_assignees, check_pull_assignee,
                  list_pull_comments, create_pull_comment, get_pull_comment, update_pull_comment, list_pull_reviews,
                  create_pull_review, reply_pull_review, list_pull_review_comments, list_pull_commits, list_pull_files,
                  get_pull_commit_statuses, list_pull_labels, set_pull_labels, add_pull_labels, clear_pull_labels,
                  remove_pull_label)

}  // namespace quarn::api
