#pragma once
// Pull requests of a repository.
#include <cstdint>
#include <string>
#include <vector>

#include "api/ops/common.h"
#include "api/ops/endpoint.h"
#include "api/records/issues.h"
#include "api/records/pulls.h"
#include "api/records/users.h"

namespace quarn::api {

QUARN_RECORD(ListPullsQuery, "ListPullsQuery", (page, "page", std::int64_t), (page_size, "page_size", std::int64_t),
             (state, "state", std::string), (authors, "authors", std::string), (reviewers, "reviewers", std::string),
             (reviewers_operator, "reviewers_operator", std::string), (assignees, "assignees", std::string),
             (assignees_operator, "assignees_operator", std::string), (labels, "labels", std::string),
             (labels_operator, "labels_operator", std::string), (base_ref, "base_ref", std::string),
             (updated_time_begin, "updated_time_begin", std::string),
             (updated_time_end, "updated_time_end", std::string), (order_by, "order_by", std::string));

QUARN_RECORD(UpdatePullBody, "UpdatePullBody", (body, "body", std::string), (state, "state", std::string),
             (title, "title", std::string));

QUARN_RECORD(LabelNamesBody, "LabelNamesBody", (labels, "labels", std::vector<std::string>));

QUARN_OP(list_pulls, GET, "{}/{}/-/pulls", (Repo), ListPullsQuery, NoBody, std::vector<PullRequest>);
QUARN_OP(get_pull, GET, "{}/{}/-/pulls/{}", (Repo, Number), NoQuery, NoBody, Pull);
QUARN_OP(update_pull, PATCH, "{}/{}/-/pulls/{}", (Repo, Number), NoQuery, UpdatePullBody, Pull);
QUARN_OP(list_pull_assignees, GET, "{}/{}/-/pulls/{}/assignees", (Repo, Number), NoQuery, NoBody,
         std::vector<UserInfo>);
QUARN_OP(add_pull_assignees, POST, "{}/{}/-/pulls/{}/assignees", (Repo, Number), NoQuery, AssigneesBody, Pull);
QUARN_OP(remove_pull_assignees, DELETE, "{}/{}/-/pulls/{}/assignees", (Repo, Number), NoQuery, AssigneesBody, Pull);
QUARN_OP(list_pull_comments, GET, "{}/{}/-/pulls/{}/comments", (Repo, Number), PageQuery, NoBody,
         std::vector<PullRequestComment>);
QUARN_OP(create_pull_comment, POST, "{}/{}/-/pulls/{}/comments", (Repo, Number), NoQuery, CreateCommentBody,
         PullRequestComment);
QUARN_OP(list_pull_labels, GET, "{}/{}/-/pulls/{}/labels", (Repo, IntNumber), PageQuery, NoBody, std::vector<Label>);
QUARN_OP(set_pull_labels, PUT, "{}/{}/-/pulls/{}/labels", (Repo, Number), NoQuery, LabelNamesBody, Label);
QUARN_OP(add_pull_labels, POST, "{}/{}/-/pulls/{}/labels", (Repo, Number), NoQuery, LabelNamesBody, Label);
QUARN_OP(clear_pull_labels, DELETE, "{}/{}/-/pulls/{}/labels", (Repo, Number), NoQuery, NoBody, void);
QUARN_OP(remove_pull_label, DELETE, "{}/{}/-/pulls/{}/labels/{}", (Repo, Number, LabelName), NoQuery, NoBody, Label);

}  // namespace quarn::api
