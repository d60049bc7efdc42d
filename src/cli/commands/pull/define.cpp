/*
 * Declares the command line of the `pr` group: its subcommands, their arguments and the help that
 * goes with them. A top-level command is created, passed through one function that attaches the
 * subcommands, and returned filled, with the assignee and label groups built separately and nested
 * inside. Small helpers at the top fix the argument shapes that recur. Nothing here carries out a
 * command; parsed matches are turned into a typed value by a separate extraction call. Conflict
 * lists name arguments by id, such as "add_label", not by the long option "add-label", so renaming
 * an id means updating those lists too.
 */
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"
#include "cli/commands/pull/args.h"
#include "cli/value_enums.h"

namespace quarn::cli {

using namespace defs;

namespace {

Arg number_pos() { return pos("number", "NUMBER", "PR 编号").required_(); }
// Values may be repeated, separated by commas, or both: "--add-label a,b --add-label c" gives a, b
// and c. The id and the long name are passed separately because they differ in spelling,
// "add_label" against "add-label".
Arg csv_list(const char* id, const char* long_name, const char* value_name, const char* help) {
  return opt(id, long_name, value_name, help).multiple_().delimiter(',');
}
// The positional form of csv_list. It is optional as returned; callers add required_() where at
// least one value must be given.
Arg csv_pos(const char* id, const char* value_name, const char* help) {
  return pos(id, value_name, help).multiple_().delimiter(',');
}
// The range spans the whole 64-bit type, so it rules out only text that is no such integer.
// Negative numbers are allowed explicitly because a leading "-" would otherwise look like an
// option.
Arg i64_opt(const char* id, const char* long_name, const char* value_name, const char* help) {
  return opt(id, long_name, value_name, help).range(ValueType::I64, INT64_MIN, INT64_MAX).allow_negative_numbers_();
}
// Shared by `comment` and `review`, so both describe the flag in the same words.
const char* kWorkModeHelp = "开启 NPC 工作模式（评论中需 @ NPC；授予其写代码 / 推分支 / 发 PR 权限，需开发者及以上权限）";

// The parent only groups; the work is named by its subcommands. The limit of 8 users is stated in
// the help text alone: no count is declared on the argument. `check` takes a single username, so
// it uses a plain positional, where a comma does not separate values.
Command assignees_group() {
  return Command("assignees")
      .about_("管理 PR 处理人")
      .sub(Command("list")
               .about_("列出 PR 的处理人")
               .after_help_(fields({"avatar", "email", "freeze", "is_npc", "nickname", "username"}))
               .arg(number_pos()))
      .sub(Command("add")
               .about_("添加处理人（不替换已有，单次最多 8 人）")
               .arg(number_pos())
               .arg(csv_pos("usernames", "USERNAME", "一个或多个 username（可重复或逗号分隔；QUARN 限单次最多 8 人）").required_()))
      .sub(Command("remove")
               .about_("移除处理人（alias `rm`）")
               .alias("rm")
               .arg(number_pos())
               .arg(csv_pos("usernames", "USERNAME", "一个或多个 username（可重复或逗号分隔）").required_()))
      .sub(Command("check")
               .about_("检查用户是否可以被 assign 到 PR（pre-flight 校验）")
               .arg(number_pos())
               .arg(pos("username", "USERNAME", "要检查的用户名").required_()))
      .as_group();
}

// `add` and `remove` require at least one name, while `set` leaves the list optional, because by
// its help an empty list is a valid request that clears all labels. Adding required_() there would
// take that use away. `clear` takes no names, only a flag to skip the confirmation.
Command labels_group() {
  return Command("labels")
      .about_("管理 PR 标签")
      .sub(Command("list")
               .about_("列出 PR 的标签")
               .after_help_(fields({"color", "description", "id", "name"}))
               .arg(number_pos()))
      .sub(Command("add").about_("添加标签（不替换已有）").arg(number_pos()).arg(csv_pos("labels", "NAME", "一个或多个标签名").required_()))
      .sub(Command("remove")
               .about_("移除指定标签（按名字单个删，alias `rm`）")
               .alias("rm")
               .arg(number_pos())
               .arg(csv_pos("labels", "NAME", "一个或多个标签名（循环逐个删）").required_()))
      .sub(Command("set")
               .about_("全量替换标签列表（不在新列表中的会被移除）")
               .arg(number_pos())
               .arg(csv_pos("labels", "NAME", "新的完整标签列表（不传表示清空，等同 `clear` 命令）")))
      .sub(Command("clear")
               .about_("清空所有标签")
               .arg(number_pos())
               .arg(Arg::flag("yes").short_('y').long_("yes").help_("跳过 confirm 提示")))
      .as_group();
}

}  // namespace

// Declared elsewhere in namespace pull, which a definition with a qualified name needs. The
// matches are taken by non-const reference, so a caller cannot pass a temporary or a const object.
pull::PullCommand pull::extract_pr_command(Matches& m) { return extract<PullCommand>(m); }

// Takes the command by value, adds to that copy and returns it, so the caller must use the result;
// the object passed in is not the one that gets filled unless it was moved.
Command add_pr_subcommands(Command pr) {
  // The default state "open" has to be one of state_filter_values(), since the option accepts
  // nothing else. The fallback to the current user for author and reviewer is help text only: no
  // default_ is declared for them. Sorting has no default either, and its two accepted values
  // start with "-", which is part of the value.
  pr.add_sub(Command("list")
                 .about_("列出与我相关的 Pull Request")
                 .after_help_(fields({"assignees", "author", "base", "blocked_on", "body", "comment_count", "created_at",
                                      "head", "is_force_merged", "is_merged", "is_wip", "labels", "last_acted_at",
                                      "mergeable_state", "merged_by", "number", "repo", "review_count", "state", "title",
                                      "updated_at"}))
                 .arg(opt("state", "state", "STATE", "按状态过滤").short_('s').possible(state_filter_values()).default_("open"))
                 .arg(opt("author", "author", "AUTHOR", "按作者过滤（默认为当前用户）"))
                 .arg(opt("reviewer", "reviewer", "REVIEWER", "按评审人过滤（默认为当前用户）"))
                 .arg(opt("label", "label", "LABEL", "按标签过滤（逗号分隔）").short_('l'))
                 .arg(opt("base_ref", "base-ref", "BASE_REF", "按目标分支过滤（如 main）").short_('B'))
                 .arg(opt("sort", "sort", "SORT", "排序字段（如 `-created_at` / `-updated_at`）").possible({"-created_at", "-updated_at"}))
                 .arg(opt("limit", "limit", "LIMIT", "最大数量")
                          .short_('L')
                          .range(ValueType::U32, 0, UINT32_MAX)
                          .default_(default_text(DefaultConst::U32_30))));
  // Takes no arguments, not even a PR number, as it covers whatever concerns the user.
  pr.add_sub(Command("status").about_("显示与我相关的 PR 状态概览"));
  // None of the options is required or has a default_. The fallbacks named in the help depend on
  // the repository and its latest commit, so they cannot be written here as fixed text.
  pr.add_sub(Command("create")
                 .about_("创建 Pull Request")
                 .arg(opt("base_branch", "base-branch", "BASE_BRANCH", "目标分支（默认为仓库的 HEAD 分支）").short_('B'))
                 .arg(opt("head_branch", "head-branch", "HEAD_BRANCH", "源分支（默认为当前分支）").short_('H'))
                 .arg(opt("remote_repo", "remote-repo", "REMOTE_REPO", "目标仓库路径（默认为当前仓库，用于跨仓库 PR）").short_('R'))
                 .arg(opt("title", "title", "TITLE", "PR 标题（默认为最新提交信息）").short_('t'))
                 .arg(opt("body", "body", "BODY", "PR 描述（默认用最近 commit message 的 body 部分）").short_('b')));
  // The three flags declare no conflicts, so comments and reviews can be requested together.
  pr.add_sub(Command("view")
                 .about_("查看 Pull Request 详情")
                 .arg(number_pos())
                 .arg(flag("web", "web", "在浏览器中打开"))
                 .arg(flag("comments", "comments", "追加展示 PR 上的评论列表（不带本 flag 不拉）"))
                 .arg(flag("reviews", "reviews", "追加展示 PR 上的评审列表（不带本 flag 不拉）")));
  // Labels can be edited in three ways: add and remove, which may be combined, a full replacement,
  // or clearing. Replacement and clearing each exclude the other and both incremental options:
  // "--add-label a --remove-label b" is accepted, "--add-label a --clear-labels" is not. Each pair
  // is listed on both sides, so a new label option belongs in the lists of those it excludes as
  // well as in its own. Reviewer and assignee options have no such rule. The `update` alias works
  // but is hidden.
  pr.add_sub(Command("edit")
                 .about_("修改 PR 属性（标题 / 描述 / 评审人 / 处理人 / 标签）；兼容 `pr update` 别名")
                 .hidden_alias("update")
                 .arg(number_pos())
                 .arg(opt("title", "title", "TITLE", "修改标题").short_('t'))
                 .arg(opt("body", "body", "BODY", "修改描述").short_('b'))
                 .arg(csv_list("add_reviewer", "add-reviewer", "USERNAME", "添加评审人（可重复传或逗号分隔；QUARN 限单次最多 8 人）"))
                 .arg(csv_list("remove_reviewer", "remove-reviewer", "USERNAME", "移除评审人（可重复传或逗号分隔）"))
                 .arg(csv_list("add_assignee", "add-assignee", "USERNAME", "添加处理人（可重复传或逗号分隔；QUARN 限单次最多 8 人）"))
                 .arg(csv_list("remove_assignee", "remove-assignee", "USERNAME", "移除处理人（可重复传或逗号分隔）"))
                 .arg(csv_list("add_label", "add-label", "NAME", "添加标签（可重复传或逗号分隔）").conflicts({"set_labels", "clear_labels"}))
                 .arg(csv_list("remove_label", "remove-label", "NAME", "移除标签（可重复传或逗号分隔）；QUARN API 单次只能删一个，CLI 循环删")
                          .conflicts({"set_labels", "clear_labels"}))
                 .arg(csv_list("set_labels", "set-labels", "NAME",
                               "全量替换标签（先清空再写入）；与 --add-label / --remove-label / --clear-labels 互斥")
                          .conflicts({"add_label", "remove_label", "clear_labels"}))
                 .arg(flag("clear_labels", "clear-labels", "清空所有标签；与其它 label 相关 flag 互斥")
                          .conflicts({"add_label", "remove_label", "set_labels"})));
  // The title is the one option that must be given. The message defaults to an empty string and
  // the style to "merge", which must remain among merge_style_values() for the default to be
  // accepted.
  pr.add_sub(Command("merge")
                 .about_("合并 Pull Request")
                 .arg(number_pos())
                 .arg(opt("commit_title", "commit-title", "COMMIT_TITLE", "合并提交标题（必填）").short_('t').required_())
                 .arg(opt("commit_message", "commit-message", "COMMIT_MESSAGE", "合并提交信息（可选）").short_('m').default_(""))
                 .arg(opt("merge_style", "merge-style", "MERGE_STYLE", "合并方式：merge / squash / rebase")
                          .short_('M')
                          .possible(merge_style_values())
                          .default_("merge"))
                 .arg(flag("force", "force", "强制合并（绕过分支保护，仅仓库负责人 / 管理员可用）")));
  // Numbers may mix both separators: "12,13 14" gives three values. They carry no integer range
  // and so stay text, and at least one is needed.
  pr.add_sub(Command("close")
                 .about_("关闭 Pull Request（批量）")
                 .arg(csv_pos("numbers", "NUMBER", "PR 编号（可指定多个，支持逗号分隔或空格分隔）").required_())
                 .arg(opt("comment", "comment", "STRING", "附一条关闭评论（可选）。提供后会在每个 PR close 前先 POST 评论。评论失败不阻断 close，仅在 stderr 警告。")
                          .short_('c')));
  // Has the same argument ids and shapes as `close`; only the wording differs.
  pr.add_sub(Command("reopen")
                 .about_("重新打开 Pull Request（批量）")
                 .arg(csv_pos("numbers", "NUMBER", "PR 编号（可指定多个，支持逗号分隔或空格分隔）").required_())
                 .arg(opt("comment", "comment", "STRING", "附一条重开评论（可选）。提供后会在每个 PR reopen 前先 POST 评论。评论失败不阻断 reopen。")
                          .short_('c')));
  // Viewing excludes writing and editing, so `view` conflicts with both body sources and with
  // `edit_last`. Editing the last comment still combines with either body source, but not with
  // work mode. The clash between the two body sources is declared on `body` alone. No option is
  // required, so the parser accepts a bare PR number.
  pr.add_sub(Command("comment")
                 .about_("添加、查看或编辑评论")
                 .after_help_(fields({"author", "body", "created_at", "id", "reactions", "statuses", "updated_at"}))
                 .arg(number_pos())
                 .arg(i64_opt("view", "view", "COMMENT_ID", "查看指定 ID 的评论").conflicts({"body", "body_file", "edit_last"}))
                 .arg(opt("body", "body", "BODY", "评论正文；与 `--body-file` 互斥").short_('b').conflicts({"body_file"}))
                 .arg(opt("body_file", "body-file", "FILE", "从文件读评论正文；`-` 表示从 stdin 读；与 `--body` 互斥").short_('F'))
                 .arg(flag("edit_last", "edit-last", "编辑当前用户在该 PR 上的最近一条评论（找不到则报错），而不是新增"))
                 .arg(flag("work_mode", "work-mode", kWorkModeHelp).conflicts({"view", "edit_last"})));
  // Approve, request changes, comment and reply are four exclusive modes, and each lists the other
  // three. A fifth mode would have to be added to all four lists. That the last three need a body
  // is said only in their help; no rule here ties them to the body options, and choosing no mode
  // at all also parses.
  pr.add_sub(Command("review")
                 .about_("提交 PR 评审 / 回复评审")
                 .arg(number_pos())
                 .arg(flag("approve", "approve", "批准 PR（event=approve）").short_('a').conflicts({"request_changes", "comment", "reply_to"}))
                 .arg(flag("request_changes", "request-changes", "请求修改（`event=request_changes`）；必须配合 `-b/-F` 传 body")
                          .short_('r')
                          .conflicts({"approve", "comment", "reply_to"}))
                 .arg(flag("comment", "comment", "仅评论（event=comment，不影响 PR 状态）；必须配合 `-b/-F` 传 body")
                          .short_('c')
                          .conflicts({"approve", "request_changes", "reply_to"}))
                 .arg(i64_opt("reply_to", "reply-to", "REVIEW_ID", "回复某条已有评审（按 review id）；必须配合 `-b/-F` 传 body")
                          .conflicts({"approve", "request_changes", "comment"}))
                 .arg(opt("body", "body", "BODY", "评审正文；与 `--body-file` 互斥").short_('b').conflicts({"body_file"}))
                 .arg(opt("body_file", "body-file", "FILE", "从文件读评审正文；`-` 表示从 stdin 读；与 `--body` 互斥").short_('F'))
                 .arg(flag("work_mode", "work-mode", kWorkModeHelp)));
  // The cap of 100 is help text, not part of the range: 250 passes the parser, and any reduction
  // has to happen where the value is used.
  pr.add_sub(Command("commits")
                 .about_("列出 PR 包含的 commits")
                 .after_help_(fields({"author", "commit", "committer", "parents", "sha"}))
                 .arg(number_pos())
                 .arg(opt("limit", "limit", "LIMIT", "最大数量（默认 30，QUARN 上限 100）")
                          .short_('L')
                          .range(ValueType::U32, 0, UINT32_MAX)
                          .default_(default_text(DefaultConst::U32_30))));
  pr.add_sub(Command("files")
                 .about_("列出 PR 改动的文件")
                 .after_help_(fields({"additions", "blob_url", "contents_url", "deletions", "filename", "patch", "raw_url",
                                      "sha", "status"}))
                 .arg(number_pos()));
  // The help is split into sections because the records nest: the top level has its own `state`,
  // and each entry of `statuses` has another.
  pr.add_sub(Command("checks")
                 .about_("列出 PR 的 CI 状态检查")
                 .after_help_(sections({{"顶层", {"sha", "state", "statuses"}},
                                        {"statuses[]",
                                         {"context", "created_at", "description", "state", "target_url", "updated_at"}}}))
                 .arg(number_pos()));
  // Without `branch` the local name follows the head branch. The force flag stands for git's -B,
  // which resets an existing branch of that name, where -b refuses to.
  pr.add_sub(Command("checkout")
                 .about_("切到 PR 的源分支（纯本地 git 操作）")
                 .arg(number_pos())
                 .arg(opt("branch", "branch", "NAME", "本地分支名（默认用 head 分支名）").short_('b'))
                 .arg(flag("force", "force", "强制覆盖本地同名分支（git checkout -B 而不是 -b）").short_('f')));
  // The two nested groups are attached like any other subcommand, which gives forms such as `pr
  // labels add`.
  pr.add_sub(assignees_group());
  pr.add_sub(labels_group());
  // The review id is required although it is written as an option, which keeps it from being
  // confused with the positional PR number. Limit and page are signed 64-bit here, unlike the
  // unsigned 32-bit limit of `list` and `commits`, and their defaults of 50 and 1 are passed as
  // text like typed values.
  pr.add_sub(Command("review-comments")
                 .about_("列出 PR review 下的评论（行级 + 整体）")
                 .after_help_(fields({"author", "body", "commit_hash", "created_at", "diff_hunk", "end_line", "end_side",
                                      "id", "path", "reactions", "reply_to_comment_id", "review_id", "review_state",
                                      "start_line", "start_side", "statuses", "subject_type", "updated_at"}))
                 .arg(number_pos())
                 .arg(i64_opt("review_id", "review-id", "ID", "Review ID").required_())
                 .arg(i64_opt("limit", "limit", "LIMIT", "每页数量（默认 50）").short_('L').default_(default_text(DefaultConst::I64_50)))
                 .arg(i64_opt("page", "page", "PAGE", "页码（默认 1）").default_(default_text(DefaultConst::I64_1))));
  return pr;
}

// The command is marked as a group first and then handed over to be filled; the returned value is
// the complete tree.
Command define_pull() { return add_pr_subcommands(top_level_command("pr").as_group()); }

}  // namespace quarn::cli
