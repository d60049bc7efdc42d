/*
 * Declares the commit command tree: names, aliases, help texts and argument rules, with no
 * handlers attached. define_commit creates the top-level group and hands it to
 * add_commit_subcommands, which appends each subcommand and finally the nested annotation group.
 * The argument ids are the field names of the structs in args.h, so the two have to change
 * together.
 */
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"
#include "cli/value_enums.h"

namespace quarn::cli {

using namespace defs;

namespace {

const char* kShaHelp = "commit SHA（支持短 SHA / 分支 / tag）";

// Written out by hand and used by the help of list, show and compare, so a field added to the
// commit record has to be added here too.
std::vector<std::string> commit_record() { return {"author", "commit", "committer", "parents", "sha"}; }

// Labels give the place in the reply, with `[]` marking the elements of a list. The keys are
// literals and do not follow the record types.
std::string compare_fields() {
  return append_json_fields_help({
      {"顶层", {"base_commit", "commits", "files", "head_commit", "merge_base_commit", "total_commits"}},
      {"base_commit", commit_record()},
      {"commits[]", commit_record()},
      {"files[]", {"additions", "deletions", "mode", "name", "patch", "path", "previous_filename", "previous_mode", "status"}},
      {"head_commit", commit_record()},
      {"merge_base_commit", commit_record()},
  });
}

// Accepts the whole signed range, so -1 is taken as a value and not refused for its sign here. The
// default is passed as a named constant and shown as text.
Arg i64_opt(const char* id, const char* long_name, const char* value_name, const char* help, DefaultConst def) {
  return opt(id, long_name, value_name, help)
      .range(ValueType::I64, INT64_MIN, INT64_MAX)
      .allow_negative_numbers_()
      .default_(default_text(def));
}

// Subcommands stand in the order of AnnotationCommand::words. For list, sha and batch exclude each
// other and one of them is required; `--batch a,b --batch c` gives three values. The limit of 20
// is only mentioned in the help and is not enforced by this declaration.
Command annotation_group() {
  return Command("annotation")
      .about_("管理 Commit 元数据")
      .sub(Command("list")
               .about_("列出指定 commit 的所有 annotations")
               .after_help_(fields({"key", "meta", "value"}))
               .arg(pos("sha", "SHA", kShaHelp).conflicts({"batch"}).required_unless({"batch"}))
               .arg(opt("batch", "batch", "SHA,SHA,...", "批量查询的 commit 引用，逗号分隔或多次指定（最多 20 个）")
                        .multiple_()
                        .delimiter(',')
                        .conflicts({"sha"})
                        .required_unless({"sha"})))
      .sub(Command("set")
               .about_("设置 annotation（已有 key 会被覆盖；支持多个 key=value 一次设置）")
               .arg(pos("sha", "SHA", kShaHelp).required_())
               .arg(pos("pairs", "KEY=VALUE", "一个或多个 `key=value` 对（必填，可多次指定）").multiple_().required_()))
      .sub(Command("delete")
               .about_("删除指定 annotation key（alias `rm`）")
               .alias("rm")
               .arg(pos("sha", "SHA", kShaHelp).required_())
               .arg(pos("key", "KEY", "要删除的 annotation key（必填）").required_())
               .arg(yes_flag()))
      .as_group();
}

}  // namespace

// Takes the group by value and hands it back, so the caller has to go on with the returned
// command. The subcommands are added in the order of CommitCommand::words.
Command add_commit_subcommands(Command commit) {
  // Every option may be left out. Only page and limit have defaults, matching the 1 and 30 in
  // ListArgs; the four filters and sha stay unset.
  commit.add_sub(Command("list")
                     .about_("列出 commits（按分支 / 作者 / 时间范围过滤）")
                     .after_help_(append_json_fields_help_flat(commit_record()))
                     .arg(opt("sha", "sha", "SHA_OR_BRANCH", "提交标识符（分支名 / commit hash，默认走仓库默认分支）").short_('s'))
                     .arg(opt("author", "author", "AUTHOR", "作者匹配模式（Git 原生正则）"))
                     .arg(opt("committer", "committer", "COMMITTER", "提交者匹配模式（Git 原生正则）"))
                     .arg(opt("since", "since", "SINCE", "起始时间（RFC3339，例：`2025-01-01T00:00:00Z`）"))
                     .arg(opt("until", "until", "UNTIL", "结束时间（RFC3339，例：`2025-12-31T23:59:59Z`）"))
                     .arg(i64_opt("page", "page", "PAGE", "分页页码（默认 1）", DefaultConst::I64_1))
                     .arg(i64_opt("limit", "limit", "LIMIT", "每页数量（默认 30）", DefaultConst::I64_30).short_('L')));
  // The id keeps the trailing underscore because the field is ShowArgs::ref_; the user sees REF.
  commit.add_sub(Command("show")
                     .about_("查看单个 commit 详情")
                     .after_help_(append_json_fields_help_flat(commit_record()))
                     .arg(pos("ref_", "REF", "Commit SHA / 分支名 / tag 名（必填）").required_()));
  // Base and head are two positionals, unlike changed-files, which takes both ends in one
  // argument.
  commit.add_sub(Command("compare")
                     .about_("比较两个 ref 之间的差异")
                     .after_help_(compare_fields())
                     .arg(pos("base", "BASE", "基准 ref（分支 / tag / commit）").required_())
                     .arg(pos("head", "HEAD", "目标 ref（分支 / tag / commit）").required_()));
  // A single commit and a range arrive in the same string; nothing here checks its form, so
  // telling them apart is left to the command.
  commit.add_sub(Command("changed-files")
                     .about_("下载 commit 或两个 ref 之间的变更文件归档")
                     .arg(pos("target", "COMMIT|BASE..HEAD", "commit 引用或 `BASE..HEAD`（支持短 SHA / 分支 / tag）").required_())
                     .arg(opt("output", "output", "PATH", "保存路径（文件或目录，默认写入当前目录）")
                              .short_('o')
                              .hint_(ValueHint::AnyPath)));
  // The listed keys describe one status entry and are literals as well.
  commit.add_sub(Command("status")
                     .about_("显示 commit 的检查状态")
                     .after_help_(fields({"context", "created_at", "description", "state", "target_url", "updated_at"}))
                     .arg(pos("commitish", "REF", "Commit SHA / 分支 / tag（必填）").required_()));
  // Added last and as a group of its own, so its three commands sit one level deeper, as in
  // `commit annotation list`.
  commit.add_sub(annotation_group());
  return commit;
}

// The top-level command is marked as a group before its subcommands are added.
Command define_commit() { return add_commit_subcommands(top_level_command("commit").as_group()); }

}  // namespace quarn::cli
