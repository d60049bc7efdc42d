#pragma once
// Repository settings: CI, pull requests, push limits, branch protection.
#include <string_view>
#include <vector>

#include "api/client/transport.h"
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
QUARN_OP(get_branch_protection, GET, "{}/{}/-/settings/branch-protections/{}", (Repo, RuleId), NoQuery, NoBody,
         BranchProtection);
QUARN_OP(create_branch_protection, POST, "{}/{}/-/settings/branch-protections", (Repo), NoQuery, BranchProtection,
         json::Value);
QUARN_OP(update_branch_protection, PATCH, "{}/{}/-/settings/branch-protections/{}", (Repo, RuleId), NoQuery,
         BranchProtection, json::Value);
QUARN_OP(delete_branch_protection, DELETE, "{}/{}/-/settings/branch-protections/{}", (Repo, RuleId), NoQuery, NoBody,
         void);

// Makes `v` the body of a create or update request: compact, present members
// in declaration order, with the JSON content type unless the request already
// names one.
inline void request_json_branch_protection(Request& req, const BranchProtection& v) {
  req.body = json::encode_compact(v);
  auto is_content_type = [](std::string_view n) {
    constexpr std::string_view want = "content-type";
    if (n.size() != want.size()) return false;
    for (std::size_t i = 0; i < n.size(); ++i) {
      char c = n[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != want[i]) return false;
    }
    return true;
  };
  for (const auto& h : req.headers)
    if (is_content_type(h.first)) return;
  req.headers.emplace_back("Content-Type", "application/json");
}

}  // namespace quarn::api
