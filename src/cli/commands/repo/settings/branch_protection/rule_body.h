#pragma once
// The rule body of `create` (switches as flags, always sent) and `update`
// (switches as true / false, sent only when given): one mapping for both.
#include "api/records/settings.h"

namespace quarn::cli::repo::settings::branch_protection {

// `a` has the rule options of create or update; a bool member sets its
// member always, an optional one only when present.
template <class Args>
api::BranchProtection rule_body(const Args& a) {
  api::BranchProtection body;
  body.rule = a.rule;
  body.allow_pushes = a.allow_pushes;
  body.allow_master_pushes = a.allow_master_pushes;
  body.allow_force_pushes = a.allow_force_pushes;
  body.allow_master_force_pushes = a.allow_master_force_pushes;
  body.required_must_push_via_pull_request = a.require_pr;
  body.required_pull_request_reviews = a.require_review;
  if (a.review_count) body.required_approved_review_count = *a.review_count;
  if (a.review_ratio) body.required_approved_review_ratio = *a.review_ratio;
  body.required_master_approve = a.require_master_approve;
  body.required_status_checks = a.require_status_checks;
  body.required_linear_history = a.require_linear_history;
  return body;
}

}  // namespace quarn::cli::repo::settings::branch_protection
