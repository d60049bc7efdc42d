/*
 * Binds a repository's settings to typed calls: each row joins an HTTP method and a path template
 * to its path parameters, query, body and result types. Pipeline, pull request and push limit
 * settings each pair a GET with a PUT on one path and use one record type for both. Branch
 * protections are a collection instead, where a single rule is addressed by its RuleId. A row
 * added here also belongs in the QUARN_OPS_COMPILE list of the .cpp.
 */
#pragma once
// Repository settings: CI, pull requests, push limits, branch protection.
#include <vector>

#include "api/ops/endpoint.h"
#include "api/records/settings.h"
#include "json/value.h"

namespace quarn::api {

namespace ops {
using RuleId = TextParam<SegmentKind::Single, "规则 ID">;
}  // namespace ops

QUARN_OP(get_pipeline_settings, GET, "{}/{}/-/settings/pipeline", (Repo), NoQuery, NoBody, PipelineSettings);
QUARN_OP(update_pipeline_settings, PUT, "{}/{}/-/settings/pipeline", (Repo), NoQuery, PipelineSettings, json::Value);
QUARN_OP(get_pull_request_settings, GET, "{}/{}/-/settings/pull-request", (Repo), NoQuery, NoBody, PullRequestSettings);
QUARN_OP(update_pull_request_settings, PUT, "{}/{}/-/settings/pull-request", (Repo), NoQuery, PullRequestSettings,
         json::Value);
QUARN_OP(get_push_limit_settings, GET, "{}/{}/-/settings/push-limit", (Repo), NoQuery, NoBody, PushLimitSettings);
QUARN_OP(update_push_limit_settings, PUT, "{}/{}/-/settings/push-limit", (Repo), NoQuery, PushLimitSettings,
         json::Value);

QUARN_OP(list_branch_protections, GET, "{}/{}/-/settings/branch-protections", (Repo), NoQuery, NoBody,
         std::vector<BranchProtection>);
// The template has one more {} than the parameter list has entries, since the first is filled from
// the client: here base, Repo, RuleId.
QUARN_OP(get_branch_protection, GET, "{}/{}/-/settings/branch-protections/{}", (Repo, RuleId), NoQuery, NoBody,
         BranchProtection);
QUARN_OP(create_branch_protection, POST, "{}/{}/-/settings/branch-protections", (Repo), NoQuery, BranchProtection,
         json::Value);
QUARN_OP(update_branch_protection, PATCH, "{}/{}/-/settings/branch-protections/{}", (Repo, RuleId), NoQuery,
         BranchProtection, json::Value);
QUARN_OP(delete_branch_protection, DELETE, "{}/{}/-/settings/branch-protections/{}", (Repo, RuleId), NoQuery, NoBody,
         void);

}  // namespace quarn::api
