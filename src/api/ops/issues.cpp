// This area's endpoint rows and the codecs of their query and body records,
// compiled once here.
#include "api/ops/issues.h"

#include "api/ops/endpoint_impl.h"
#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(ListIssuesQuery, ListUserIssuesQuery, ListIssueCommentsQuery, UpdateIssueBody, UpdateCommentBody,
                   CreateIssueBody)
QUARN_OPS_COMPILE(list_issues, get_issue, update_issue, list_issue_comments, create_issue_comment, update_issue_comment,
                  add_issue_assignees, set_issue_assignees, remove_issue_assignees, add_issue_labels,
                  remove_issue_label, set_issue_labels, clear_issue_labels, create_issue, create_issue_asset_group,
                  request_comment_image_upload_url, request_comment_file_upload_url, get_issue_comment,
                  list_issue_activities, list_issue_assignees, check_issue_assignee, list_user_issues)

}  // namespace quarn::api
