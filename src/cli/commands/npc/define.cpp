/*
 * Declares the `npc` command tree and reads the parsed record filters back into a struct. The
 * three record queries pass through one builder, so a filter added there reaches actions, commits
 * and prs together. The extract function is its counterpart and has to take the same six ids.
 * Options that belong to one query are added after the shared ones, and search is declared apart
 * because it takes a keyword and has a smaller limit.
 */
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"
#include "cli/commands/npc/args.h"
#include "cli/value_enums.h"

namespace quarn::cli {

using namespace defs;

// Takes the command by value and returns it, so a caller can wrap a fresh Command and keep adding
// options to the result.
Command add_npc_query_args(Command cmd) {
  cmd.add_arg(opt("npc", "npc", "NAME", "按 NPC 角色名过滤"));
  cmd.add_arg(opt("npc_slug", "npc-slug", "SLUG", "按 NPC 仓库路径过滤"));
  cmd.add_arg(opt("since", "since", "T", "起始日期（YYYY-MM-DD）"));
  cmd.add_arg(opt("until", "until", "T", "结束日期（YYYY-MM-DD）"));
  // Pages count from 1, so 0 is out of range; the upper bound is just the largest signed 64-bit
  // value.
  cmd.add_arg(opt("page", "page", "N", "分页页码（默认 1）")
                  .range(ValueType::I64, 1, INT64_MAX)
                  .default_(default_text(DefaultConst::I64_1)));
  cmd.add_arg(opt("limit", "limit", "N", "每页数量（默认 20，最大 100）")
                  .range(ValueType::I64, 1, 100)
                  .default_(default_text(DefaultConst::I64_20)));
  return cmd;
}

// Looks values up by id, not by flag spelling: the flag is `--npc-slug`, the id `npc_slug`. An id
// changed in the builder must change here too.
npc::QueryArgs npc::extract_npc_query_args(Matches& m) {
  QueryArgs q;
  take(m, "npc", q.npc);
  take(m, "npc_slug", q.npc_slug);
  take(m, "since", q.since);
  take(m, "until", q.until);
  take(m, "page", q.page);
  take(m, "limit", q.limit);
  return q;
}

namespace {

// The three queries document the same paging envelope, so only the keys of one item differ from
// call to call.
std::string query_fields(std::initializer_list<const char*> items) {
  return sections({{"顶层", {"items", "page", "page_size", "total"}}, {"items[]", items}});
}

}  // namespace

Command define_npc() {
  Command actions = add_npc_query_args(Command("actions").about_("查看 NPC 调用记录"));
  actions.add_arg(opt("event", "event", "EVENT", "按事件类型过滤").possible({"issue.comment@npc", "pull_request.comment@npc"}));
  actions.add_arg(opt("trigger", "trigger", "USERNAME", "按评论作者用户名过滤"));
  actions.after_help = query_fields({"create_time", "dispatch_error", "event", "ignore_code", "ignore_reason", "iid",
                                     "npc_avatar", "npc_name", "npc_sha", "npc_slug", "parent_npc_name", "sha", "slug",
                                     "sn", "status", "trigger_user_id", "trigger_user_is_npc", "trigger_username",
                                     "visibility", "work_mode"});

  Command commits = add_npc_query_args(Command("commits").about_("查看 NPC push 记录"));
  commits.after_help = query_fields({"before_sha", "commits_count", "create_time", "npc_avatar", "npc_name", "npc_sha",
                                     "npc_slug", "pipeline_id", "ref", "sha", "slug", "sn", "visibility"});

  Command prs = add_npc_query_args(Command("prs").about_("查看 NPC 提交的 Pull Request"));
  prs.add_arg(opt("state", "state", "STATE", "按 PR 状态过滤").possible({"open", "merged", "closed"}));
  prs.after_help = query_fields({"create_time", "iid", "npc_avatar", "npc_name", "npc_sha", "npc_slug", "pipeline_id",
                                 "sha", "slug", "sn", "state", "update_time", "visibility"});

  // The finished commands are moved into the group, so their help and options have to be complete
  // before this point.
  return top_level_command("npc")
      .sub(std::move(actions))
      .sub(std::move(commits))
      .sub(std::move(prs))
      .sub(Command("search")
               .about_("搜索 NPC 角色")
               .after_help_(fields({"avatar", "built_count", "name", "pull_request_created_count",
                                    "pull_request_merged_count", "score", "slogan", "slug"}))
               .arg(pos("keyword", "KEYWORD", "搜索关键词").required_())
               .arg(opt("limit", "limit", "N", "最大结果数（默认 20，上限 20）")
                        .short_('L')
                        .range(ValueType::I64, 1, 20)
                        .default_(default_text(DefaultConst::I64_20))))
      .as_group();
}

}  // namespace quarn::cli
