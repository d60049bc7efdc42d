/*
 * Describes the `asset` command tree as data: names, help texts, positionals, options and the
 * rules between them, with no handler attached. define_asset chains the subcommands under one
 * group and calls comment_files for the two that fetch comment attachments. In flags and options
 * the first string is the argument's id and the second its long name; rules such as conflicts
 * refer to the id.
 */
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"
#include "cli/value_enums.h"

namespace quarn::cli {

using namespace defs;

namespace {

// Shared by upload, list and download, so the accepted forms of a commit reference read the same
// in each.
const char* kShaHelp = "commit SHA（支持短 SHA / 分支 / tag）";
const char* kOutputHelp = "保存路径（文件或目录，默认当前目录 + 原文件名）";

// `kind` shapes help texts only: with `issues` the --imgs help speaks of `imgs/issues/{path}`.
// Changing it alters neither the parsing nor the ids.
Command comment_files(const char* name, const char* about, const char* kind) {
  // A std::string is needed because the help texts join it to literals with +, which two char
  // pointers do not allow.
  std::string k = kind;
  return Command(name)
      .about_(about)
      .arg(pos("path", "PATH",
               "资源相对路径（不含 `/{repo}/-/files/" + k + "/` 前缀，例如 `abc.png` 或 `2024/12/abc.png`）")
               .required_())
      .arg(flag("imgs", "imgs", "下载图片（imgs/" + k + "/{path}），默认下载文件（files/" + k + "/{path}）").short_('i'))
      .arg(opt("output", "output", "OUTPUT", kOutputHelp).short_('o').hint_(ValueHint::AnyPath));
}

}  // namespace

// In delete, ASSET_ID stays optional here although a commit attachment needs it: the conflict rule
// can forbid it next to --type but cannot demand it when --type is absent, so that check belongs
// to the handler. Both limits of clean are optional too and take the full unsigned 32-bit range.
Command define_asset() {
  return top_level_command("asset")
      .sub(Command("stats").about_("统计仓库所有 Commit 附件大小"))
      .sub(Command("clean")
               .about_("按策略批量清理 Commit 附件")
               .arg(opt("keep_days", "keep-days", "KEEP_DAYS", "删除 N 天前提交的附件").range(ValueType::U32, 0, UINT32_MAX))
               .arg(opt("keep_num", "keep-num", "KEEP_NUM", "保留最近 N 个有附件的 Commit").range(ValueType::U32, 0, UINT32_MAX))
               .arg(yes_flag()))
      .sub(Command("upload")
               .about_("上传文件到指定 Commit")
               .arg(opt("sha1", "sha1", "SHA1", kShaHelp).required_())
               .arg(opt("file_path", "file", "FILE_PATH", "要上传的文件路径").short_('f').required_().hint_(ValueHint::FilePath)))
      .sub(Command("list")
               .about_("列出指定 Commit 的附件")
               .after_help_(fields({"author", "content_type", "created_at", "download_count", "hash_algo", "hash_value",
                                    "id", "name", "path", "size_in_byte", "updated_at"}))
               .arg(pos("sha", "SHA", kShaHelp).required_()))
      .sub(Command("download")
               .about_("下载指定 Commit 的附件")
               .arg(pos("sha", "SHA", kShaHelp).required_())
               .arg(pos("filename", "FILENAME", "附件名称（必填，可从 `asset list <SHA>` 查看）").required_())
               .arg(opt("output", "output", "OUTPUT", kOutputHelp).short_('o').hint_(ValueHint::AnyPath))
               .arg(flag("share", "share", "仅生成分享下载链接（不下载文件）。链接 12 小时有效，最多下载 10 次")))
      .sub(Command("delete")
               .about_("删除 Commit 附件或仓库通用文件 / 图片")
               .long_about_("删除 Commit 附件或仓库通用文件 / 图片。\n\n"
                            "不指定 --type：PATH 是 commit SHA（支持短 SHA / 分支 / tag），并须提供从 `asset list <SHA>` 获取的 ASSET_ID。\n"
                            "--type file：PATH 是文件 URL 中 `/{repo}/-/files/` 后的路径。\n"
                            "--type img：PATH 是图片 URL 中 `/{repo}/-/imgs/` 后的路径。")
               .alias("rm")
               .arg(pos("path", "PATH",
                        "默认是 commit SHA（支持短 SHA / 分支 / tag）；--type file/img 时取上传响应 assets.path 中 files/ 或 imgs/ 后的部分")
                        .required_())
               .arg(pos("asset_id", "ASSET_ID", "Commit 附件 ID；指定 --type 时不提供").conflicts({"asset_type"}))
               .arg(opt("asset_type", "type", "TYPE", "删除仓库通用文件或图片；不指定时保持 Commit 附件删除行为")
                        .possible(asset_kind_values()))
               .arg(yes_flag()))
      .sub(comment_files("issue-files", "下载 Issue 评论里的附件 / 图片", "issues"))
      .sub(comment_files("pr-files", "下载 PR 评论里的附件 / 图片", "pulls"))
      .as_group();
}

}  // namespace quarn::cli
