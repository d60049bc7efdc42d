/*
 * Describes the whole `issue` command tree as data: subcommands, arguments, allowed values,
 * conflicts and help text, with no action attached to them. define_issue creates the top-level
 * group and add_issue_subcommands fills it, using small helpers for the argument shapes that recur
 * and two functions for the nested groups. extract_issue_command is the way back, turning parsed
 * matches into the typed command. Arguments are identified by their underscore ids, which
 * conflicts() refers to, while the hyphenated long names are what the user types.
 */
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"
#include "cli/commands/issue/args.h"
#include "cli/value_enums.h"

namespace quarn::cli {

using namespace defs;

namespace {

// Has no integer range, unlike numbers_pos, so the parser hands over whatever text was typed.
Arg number_pos() { return pos("number", "NUMBER", "Issue 编号").required_(); }
// Values may be separated by commas or given by repeating the option, and the two can be mixed:
// `a,b` followed by `c` makes three values.
Arg csv_list(const char* id, const char* long_name, const char* value_name, const char* help) {
  return opt(id, long_name, value_name, help).multiple_().delimiter(',');
}
// Optional unless the caller adds required_(). Adding and removing assignees do so; replacing them
// does not, because there an empty list has a meaning.
Arg csv_pos(const char* id, const char* value_name, const char* help) {
  return pos(id, value_name, help).multiple_().delimiter(',');
}
// The range spans the full signed 64-bit type. Negative numbers are allowed explicitly so that
// `-5` is taken as the value rather than as an option.
Arg i64_opt(const char* id, const char* long_name, const char* value_name, const char* help) {
  return opt(id, long_name, value_name, help).range(ValueType::I64, INT64_MIN, INT64_MAX).allow_negative_numbers_();
}
// The default is handed over as text, like something typed by the user, hence the conversion from
// the constant. The range is that of the whole type, so a narrower limit named in a help text is
// not enforced by it.
Arg u32_opt(const char* id, const char* long_name, const char* value_name, const char* help, DefaultConst def) {
  return opt(id, long_name, value_name, help).range(ValueType::U32, 0, UINT32_MAX).default_(default_text(def));
}
// Requires at least one number and splits on commas, so `3,4` and `3 4` both give two values. The
// range check applies to each number separately.
Arg numbers_pos() {
  return pos("numbers", "NUMBER", "Issue 编号（可指定多个，支持逗号分隔）")
      .required_()
      .multiple_()
      .delimiter(',')
      .range(ValueType::I64, INT64_MIN, INT64_MAX)
      .allow_negative_numbers_();
}

// The names are kept in alphabetical order, which is why `repo` is inserted between the two halves
// rather than appended: 16 names without it, 17 with it. A new field has to go into the half that
// preserves this order.
std::vector<std::string> issue_fields(bool with_repo) {
  std::vector<std::string> f{"assignees", "author", "closed_at", "comment_count", "created_at", "ended_at", "invisible",
                             "labels", "last_acted_at", "number", "priority"};
  if (with_repo) f.push_back("repo");
  for (const char* s : {"started_at", "state", "state_reason", "title", "updated_at"}) f.push_back(s);
  return f;
}

// Used both for the comments section of `view` and for the `comment` command, so the two help
// texts cannot drift apart.
std::vector<std::string> comment_fields() {
  return {"author", "body", "created_at", "id", "reactions", "statuses", "updated_at"};
}

// Only commas are split here; each KEY=VAL pair stays one string. `a=1,b=2` arrives as two
// entries, and for the same reason a comma inside a value also splits it.
Command properties_group() {
  return Command("properties")
      .about_("管理 Issue 自定义属性")
      .sub(Command("get")
               .about_("查询指定 Issue 的自定义属性值")
               .after_help_(fields({"key", "name", "type", "value"}))
               .arg(number_pos()))
      .sub(Command("set")
               .about_("批量设置指定 Issue 的自定义属性值")
               .arg(number_pos())
               .arg(csv_list("property", "property", "KEY=VAL", "属性键值对，格式 `KEY=VAL`；可重复传 `-p`，也支持单次以英文逗号分隔多对")
                        .short_('p')))
      .sub(Command("list")
               .about_("列出仓库定义的自定义属性 schema（默认可见，加 `--invisible` 看不可见）")
               .after_help_(fields({"key", "name", "type", "visible"}))
               .arg(flag("invisible", "invisible", "改查不可见属性（默认查可见的）")))
      .as_group();
}

// `add` and `remove` need at least one username, while `set` accepts none, meaning that the list
// is to be cleared. The limit of 8 people for `add` appears only in the help text; no count is
// checked in this definition.
Command assignees_group() {
  return Command("assignees")
      .about_("管理 Issue 处理人")
      .sub(Command("list")
               .about_("列出 Issue 的处理人")
               .after_help_(fields({"avatar", "email", "freeze", "is_npc", "nickname", "username"}))
               .arg(number_pos()))
      .sub(Command("add")
               .about_("添加处理人（不替换已有，单次最多 8 人）")
               .arg(number_pos())
               .arg(csv_pos("usernames", "USERNAME", "一个或多个 username").required_()))
      .sub(Command("remove")
               .about_("移除处理人（alias `rm`）")
               .alias("rm")
               .arg(number_pos())
               .arg(csv_pos("usernames", "USERNAME", "一个或多个 username").required_()))
      .sub(Command("set")
               .about_("全量替换处理人列表（不在新列表中的会被移除）")
               .arg(number_pos())
               .arg(csv_pos("usernames", "USERNAME", "新的完整处理人列表（不传 username 表示清空）")))
      .sub(Command("check")
               .about_("检查用户是否可以被 assign 到 Issue（pre-flight 校验）")
               .arg(number_pos())
               .arg(pos("username", "USERNAME", "要检查的用户名").required_()))
      .as_group();
}

}  // namespace

// The return type needs its namespace spelled out because it stands before the function name.
// Inside the body, lookup already starts in namespace issue, so IssueCommand is found unqualified.
issue::IssueCommand issue::extract_issue_command(Matches& m) { return extract<IssueCommand>(m); }

// Takes the command by value, extends that copy and returns it, so the caller must use the result.
// Within this function the parameter name hides the namespace `issue`.
Command add_issue_subcommands(Command issue) {
  // The assignee filter allows values with a leading hyphen because a lone `-` selects unassigned
  // issues. state has no default_() here, so an omitted option stays distinguishable from a typed
  // `open`. The field list leaves out `repo`, as all rows come from one repository.
  issue.add_sub(
      Command("list")
          .about_("列出仓库的 Issue")
          .after_help_(append_json_fields_help_flat(issue_fields(false)))
          .arg(opt("state", "state", "STATE", "状态过滤（open/closed），默认 open").short_('s').possible({"open", "closed"}))
          .arg(opt("keyword", "keyword", "KEYWORD", "关键词搜索").short_('k'))
          .arg(opt("priority", "priority", "PRIORITY", "优先级过滤（如 P0,P1）").short_('p'))
          .arg(opt("labels", "labels", "LABELS", "标签过滤（逗号分隔）").short_('l'))
          .arg(opt("author", "author", "AUTHOR", "创建者过滤"))
          .arg(opt("assignee", "assignee", "ASSIGNEE", "处理人过滤（- 表示未分配）").short_('a').allow_hyphen_values_())
          .arg(opt("closed_after", "closed-after", "DATE", "只列出关闭时间不早于指定日期（YYYY-MM-DD）00:00Z 的 Issue（客户端过滤）"))
          .arg(opt("closed_before", "closed-before", "DATE", "只列出在指定日期（YYYY-MM-DD）之前关闭的 Issue"))
          .arg(opt("updated_after", "updated-after", "DATE", "只列出在指定日期（YYYY-MM-DD）之后更新的 Issue"))
          .arg(opt("updated_before", "updated-before", "DATE", "只列出在指定日期（YYYY-MM-DD）之前更新的 Issue"))
          .arg(opt("sort", "sort", "SORT", "排序字段（created_at/-created_at/-updated_at/-last_acted_at）")
                   .possible({"created_at", "-created_at", "-updated_at", "-last_acted_at"}))
          .arg(u32_opt("limit", "limit", "LIMIT", "最大数量", DefaultConst::U32_30).short_('L'))
          .arg(u32_opt("stale_days", "stale-days", "STALE_DAYS", "过滤 N 天内没有活动的 Issue（0 表示不过滤）", DefaultConst::U32_0)
                   .short_('d'))
          .arg(flag("wide", "wide", "显示更详细的列（PRIORITY / AUTHOR / CLOSED / STALE）；默认仅显示 ID/TITLE/LABELS/UPDATED").short_('w')));
  // Nothing is required, since title and body have fallbacks described in their help. priority
  // defaults to empty text and so always has a value. The maximum of 16 attachments is stated for
  // the user but not enforced by the parser.
  issue.add_sub(Command("create")
                    .about_("创建 Issue")
                    .arg(opt("title", "title", "TITLE", "Issue 标题（默认取最近 commit message 首行）").short_('t'))
                    .arg(opt("body", "body", "BODY", "Issue 描述（默认取最近 commit message 首行之后的 body 部分）").short_('b'))
                    .arg(opt("priority", "priority", "PRIORITY", "优先级").short_('p').default_(""))
                    .arg(csv_list("labels", "labels", "LABELS", "标签（逗号分隔）").short_('l'))
                    .arg(csv_list("assignees", "assignees", "ASSIGNEES", "处理人（逗号分隔）").short_('a'))
                    .arg(opt("start_date", "start-date", "START_DATE", "开始日期（格式：YYYY-MM-DD）"))
                    .arg(opt("end_date", "end-date", "END_DATE", "结束日期（格式：YYYY-MM-DD）"))
                    .arg(flag("invisible", "invisible", "创建私密 Issue"))
                    .arg(csv_list("attach", "attach", "FILE",
                                  "附件文件路径（多个以逗号分隔或重复传）。上传成功后以 markdown 链接追加在 body 末尾。 图片渲染为 "
                                  "`![name](link)`，其它文件渲染为 `[name](link)`。一次最多 16 个附件。")
                             .hint_(ValueHint::FilePath)));
  // The help has two field sections because comments are objects of their own next to the issue.
  // The issue section is written out instead of calling issue_fields, as a single issue also
  // offers `body`, `properties` and `statuses`; a field added to one list must be considered for
  // the other.
  issue.add_sub(Command("view")
                    .about_("查看 Issue 详情")
                    .after_help_(append_json_fields_help(
                        {JsonFieldSection{"默认 / issue",
                                          {"assignees", "author", "body", "closed_at", "comment_count", "created_at",
                                           "ended_at", "invisible", "labels", "last_acted_at", "number", "priority",
                                           "properties", "started_at", "state", "state_reason", "statuses", "title",
                                           "updated_at"}},
                         JsonFieldSection{"comments[]", comment_fields()}}))
                    .arg(number_pos())
                    .arg(flag("web", "web", "在浏览器中打开")
                             .long_help_("在浏览器中打开\n\n仅支持长参 `--web`；之前的 `-w` 短参已移除，避免与 `issue list -w/--wide` 语义冲突。"))
                    .arg(flag("comments", "comments", "追加展示 Issue 上的评论列表（不带本 flag 不拉）")));
  // Priorities such as `-1P` begin with a hyphen without being numbers, so hyphen values are
  // allowed in general rather than only negative numbers. Adding and removing can be combined in
  // one call, for assignees and for labels alike, but a full replacement excludes both. add_label
  // declares no conflicts itself; set_labels and clear_labels name it, which is enough to rule out
  // the pair.
  issue.add_sub(
      Command("edit")
          .about_("编辑 Issue")
          .arg(number_pos())
          .arg(opt("title", "title", "TITLE", "修改标题").short_('t'))
          .arg(opt("body", "body", "BODY", "修改描述").short_('b'))
          .arg(opt("priority", "priority", "PRIORITY", "修改优先级（-2P/-1P/P0/P1/P2/P3）").short_('p').allow_hyphen_values_())
          .arg(opt("start_date", "start-date", "START_DATE", "修改开始日期（YYYY-MM-DD）"))
          .arg(opt("end_date", "end-date", "END_DATE", "修改结束日期（YYYY-MM-DD）"))
          .arg(flag("invisible", "invisible", "将 Issue 设为私密").conflicts({"no_invisible"}))
          .arg(flag("no_invisible", "no-invisible", "将 Issue 设为公开").conflicts({"invisible"}))
          .arg(csv_list("add_assignee", "add-assignee", "USERNAME", "添加处理人（可重复传或逗号分隔；QUARN 限单次最多 8 人）"))
          .arg(csv_list("remove_assignee", "remove-assignee", "USERNAME", "移除处理人（可重复传或逗号分隔）"))
          .arg(csv_list("set_assignees", "set-assignees", "USERNAME", "全量替换处理人列表；与 --add-assignee / --remove-assignee 互斥")
                   .conflicts({"add_assignee", "remove_assignee"}))
          .arg(csv_list("add_label", "add-label", "NAME", "添加标签（可重复传或逗号分隔）"))
          .arg(csv_list("remove_label", "remove-label", "NAME", "移除标签（按 name；QUARN API 单次只能删一个，CLI 循环删）")
                   .conflicts({"set_labels", "clear_labels"}))
          .arg(csv_list("set_labels", "set-labels", "NAME",
                        "全量替换标签（先清空再写入）；与 --add-label / --remove-label / --clear-labels 互斥")
                   .conflicts({"add_label", "remove_label", "clear_labels"}))
          .arg(flag("clear_labels", "clear-labels", "清空所有标签；与其它 label 相关 flag 互斥")
                   .conflicts({"add_label", "remove_label", "set_labels"})));
  // The allowed reasons come from close_reason_values, shared with the rest of the program, so the
  // default `completed` has to remain one of them.
  issue.add_sub(Command("close")
                    .about_("关闭 Issue")
                    .arg(numbers_pos())
                    .arg(opt("reason", "reason", "REASON", "关闭原因").short_('r').possible(close_reason_values()).default_("completed"))
                    .arg(opt("comment", "comment", "STRING", "附一条关闭评论（可选）。提供后会先 POST 评论再关闭 Issue").short_('c')));
  // Accepts the same list of numbers as `close` and an optional comment, but offers no choice of
  // reason.
  issue.add_sub(Command("reopen")
                    .about_("重新打开 Issue")
                    .arg(numbers_pos())
                    .arg(opt("comment", "comment", "STRING", "附一条重开评论（可选）。提供后会先 POST 评论再重开 Issue").short_('c')));
  issue.add_sub(Command("status").about_("显示与我相关的 Issue 状态概览"));
  // The two field sections match the two modes: rows from several repositories need `repo` to tell
  // them apart, rows from the current one do not. state has a real default here, whereas filter
  // has none, because leaving it out means that both created and assigned issues are wanted.
  issue.add_sub(
      Command("mine")
          .about_("列出与我相关的 Issue")
          .after_help_(append_json_fields_help({JsonFieldSection{"跨仓库[]", issue_fields(true)},
                                                JsonFieldSection{"当前仓库[]", issue_fields(false)}}))
          .arg(flag("global", "global", "跨仓库查询：调用 `/user/issues`，列出整个平台上和我相关的 Issue")
                   .short_('g')
                   .long_help_("跨仓库查询：调用 `/user/issues`，列出整个平台上和我相关的 Issue\n\n不带 `--global` "
                               "时仍走「当前仓库 + 同组织 feedback 仓库」的本地视图。"))
          .arg(opt("state", "state", "STATE", "状态过滤（open/closed），默认 open。仅在 `--global` 模式下生效（本地模式固定 open）")
                   .short_('s')
                   .possible({"open", "closed"})
                   .default_("open"))
          .arg(opt("filter", "filter", "FILTER",
                   "Filter 过滤（created/assigned）。仅在 `--global` 模式下生效； 不传时并行查 created + assigned "
                   "并合并去重，与本地 `mine` 的「从我 / 到我」语义一致")
                   .short_('f')
                   .possible({"created", "assigned"}))
          .arg(u32_opt("limit", "limit", "LIMIT", "最大数量。仅在 `--global` 模式下生效（本地模式固定 100 条 / 仓库）", DefaultConst::U32_30)
                   .short_('L'))
          .arg(opt("created_after", "created-after", "DATE", "只列出在指定日期（YYYY-MM-DD）之后创建的 Issue；自动使用跨仓库视图"))
          .arg(opt("created_before", "created-before", "DATE", "只列出在指定日期（YYYY-MM-DD）之前创建的 Issue；自动使用跨仓库视图")));
  // --view rules out every argument that writes. --body names --body-file as its conflict, and
  // --edit-last names --id; declaring it on one side covers both orders on the command line. --id
  // and --attach are not declared as conflicting, so the parser lets that pair through.
  issue.add_sub(
      Command("comment")
          .about_("添加、查看或编辑评论")
          .after_help_(append_json_fields_help_flat(comment_fields()))
          .arg(number_pos())
          .arg(i64_opt("view", "view", "COMMENT_ID", "查看指定 ID 的评论").conflicts({"body", "body_file", "edit_last", "id", "attach"}))
          .arg(opt("body", "body", "BODY", "评论正文；与 `--body-file` 互斥").short_('b').conflicts({"body_file"}))
          .arg(opt("body_file", "body-file", "FILE", "从文件读评论正文；`-` 表示从 stdin 读；与 `--body` 互斥").short_('F'))
          .arg(flag("edit_last", "edit-last", "编辑当前用户在该 Issue 上的最近一条评论（找不到则报错）").conflicts({"id"}))
          .arg(i64_opt("id", "id", "COMMENT_ID", "编辑指定 ID 的评论；与 --edit-last 互斥"))
          .arg(flag("work_mode", "work-mode", "开启 NPC 工作模式（评论中需 @ NPC；授予其写代码 / 推分支 / 发 PR 权限，需开发者及以上权限）")
                   .conflicts({"view", "edit_last", "id"}))
          .arg(csv_list("attach", "attach", "FILE",
                        "附件文件路径（多个以逗号分隔或重复传）。上传成功后以 markdown 链接追加在 body 末尾。 "
                        "仅在新增评论模式下生效（--edit-last / --id 模式不支持，编辑已存在评论加附件场景罕见）。")
                   .hint_(ValueHint::FilePath)));
  issue.add_sub(Command("exist").about_("检查 Issue 是否存在").arg(number_pos()));
  // The number is not built with number_pos because it has to be optional: with --all there is no
  // single issue to name.
  issue.add_sub(Command("download")
                    .about_("下载 Issue 为 Markdown 文件")
                    .arg(flag("all", "all", "下载所有 Issue"))
                    .arg(pos("number", "NUMBER", "指定下载的 Issue 编号")));
  // The cap of 100 is help text only; the parser accepts any unsigned 32-bit value and supplies 30
  // when the option is absent.
  issue.add_sub(Command("activity")
                    .about_("查看 Issue 的 timeline 活动")
                    .after_help_(fields({"actor", "actor_access_role", "created_at", "id", "payload", "submitted_at", "type"}))
                    .arg(number_pos())
                    .arg(u32_opt("limit", "limit", "LIMIT", "最大数量（默认 30，上限 100）", DefaultConst::U32_30).short_('L')));
  // These two are complete groups with subcommands of their own, so they add a further level, as
  // in `issue assignees add`.
  issue.add_sub(properties_group());
  issue.add_sub(assignees_group());
  return issue;
}

// The entry point for the whole tree: the top-level command is marked as a group first and then
// passed by value through add_issue_subcommands.
Command define_issue() { return add_issue_subcommands(top_level_command("issue").as_group()); }

}  // namespace quarn::cli
