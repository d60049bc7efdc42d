/*
 * Declares the argument table of the release command group: names, aliases, help texts, ranges,
 * defaults and conflicts, with no code that runs a command. define_release makes the top-level
 * command, marks it as a group and hands it to add_release_subcommands, which attaches the
 * subcommands and returns it. Small helpers supply arguments that several subcommands share, so
 * their wording and limits stay equal. Where an option has both an id and a long spelling, the id
 * comes first, and conflict lists refer to that id.
 */
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"
#include "cli/value_enums.h"

namespace quarn::cli {

using namespace defs;

namespace {

// Field names written out by hand for the help of list, asset-stats, view and latest. A change to
// the record's fields has to be repeated here.
std::string release_fields() {
  return fields({"assets", "author", "body", "created_at", "draft", "id", "is_latest", "name", "prerelease",
                 "published_at", "tag_commitish", "tag_name", "updated_at"});
}

// Shared by create and asset-upload. The bounds 0 to 255 span a whole 8-bit value, so the parser
// itself lets 0 through.
Arg concurrency_arg() {
  return opt("concurrency", "concurrency", "CONCURRENCY", "并发上传数（默认 5）")
      .short_('c')
      .range(ValueType::U8, 0, 255)
      .default_(default_text(DefaultConst::U8_5));
}

// The mandatory positional tag of edit, delete, download and asset-delete. view declares its own,
// because there the tag may be left out.
Arg tag_pos() { return pos("tag", "TAG", "Tag 名称").required_(); }
// Used by delete and asset-delete; asset-clean takes yes_flag instead.
Arg confirm_flag() { return flag("confirm", "confirm", "确认删除（跳过交互确认）"); }

}  // namespace

// Takes the command by value, adds to that copy and returns it, so a caller has to use the result.
Command add_release_subcommands(Command release) {
  release.add_sub(Command("list")
                      .about_("列出 Release")
                      .after_help_(release_fields())
                      .arg(opt("limit", "limit", "INT", "最多返回多少条记录")
                               .short_('n')
                               .range(ValueType::U32, 0, UINT32_MAX)
                               .default_(default_text(DefaultConst::U32_30))));
  // body and notes_file name each other as conflicts. Attachments have two ids, files for the
  // positional form and file_paths for --file, and neither is required, so a release can be
  // created without any.
  release.add_sub(
      Command("create")
          .about_("创建 Release")
          .arg(opt("tag", "tag", "TAG", "Release 的 Tag 名称").short_('t').required_())
          .arg(opt("name", "name", "NAME", "Release 名称").short_('n').required_())
          .arg(opt("body", "body", "BODY", "Release 描述（与 `--notes-file` 互斥）").short_('b').default_("").conflicts({"notes_file"}))
          .arg(opt("notes_file", "notes-file", "FILE", "从文件读 release notes（与 `-b/--body` 互斥）")
                   .short_('F')
                   .type_(ValueType::Path)
                   .hint_(ValueHint::FilePath)
                   .conflicts({"body"}))
          .arg(flag("draft", "draft", "标记为草稿（不发布、仅作者可见）").short_('d'))
          .arg(opt("target", "target", "BRANCH", "目标 commit / 分支 / tag（默认与 `--tag` 相同）"))
          // The switch defaults to true, so the field is true whether given or not.
          .arg(flag("make_latest", "make-latest", "是否为最新版本").default_(default_text(DefaultConst::True)))
          .arg(flag("prerelease", "prerelease", "是否为预发布版本").short_('p'))
          .arg(pos("files", "FILES", "附件：文件路径、glob pattern 或目录（支持多个）").multiple_())
          .arg(opt("file_paths", "file", "FILE_PATHS", "附件文件路径（可重复，与位置参数合并）")
                   .short_('f')
                   .multiple_()
                   .hint_(ValueHint::FilePath))
          .arg(concurrency_arg()));
  release.add_sub(Command("asset-stats").about_("统计 Release 附件大小").after_help_(release_fields()));
  // The four selectors are independent at this level: none is required and none excludes another,
  // so --keep-days 30 and --keep-num 5 parse together. The hidden aliases accept the longer
  // spellings of the two prefix options.
  release.add_sub(Command("asset-clean")
                      .about_("清理 Release 附件")
                      .arg(opt("tag_name_prefix", "tag-prefix", "TAG_NAME_PREFIX", "按 Tag 名前缀删除").hidden_alias("tag-name-prefix"))
                      .arg(opt("release_name_prefix", "release-prefix", "RELEASE_NAME_PREFIX", "按 Release 名前缀删除")
                               .hidden_alias("release-name-prefix"))
                      .arg(opt("keep_days", "keep-days", "KEEP_DAYS", "删除 N 天前发布的 Release 附件").range(ValueType::U32, 0, UINT32_MAX))
                      .arg(opt("keep_num", "keep-num", "KEEP_NUM", "保留最近 N 个有附件的 Release").range(ValueType::U32, 0, UINT32_MAX))
                      .arg(yes_flag())
                      .arg(flag("dry_run", "dry-run", "只显示会删什么，不真删")));
  // The tag is a required option here, not a positional as in edit or delete, because the
  // positionals are taken by the files. Its id is tag_name while the option is --tag, with
  // --tag-name as a hidden alias. Neither file argument is required by the parser, since either
  // one may supply the files.
  release.add_sub(Command("asset-upload")
                      .about_("上传附件到 Release（alias：upload）")
                      .alias("upload")
                      .after_help_("文件参数支持三种形式：\n  文件路径    quarnctl release upload -t v1.0 app.zip\n  Glob pattern  "
                                   "quarnctl release upload -t v1.0 dist/*.tgz\n  目录       quarnctl release upload -t v1.0 "
                                   "release-artifacts/")
                      .arg(opt("tag_name", "tag", "TAG_NAME", "Release 的 Tag 名称").short_('t').hidden_alias("tag-name").required_())
                      .arg(pos("files", "FILES", "文件路径、glob pattern 或目录（支持多个）").multiple_())
                      .arg(opt("file_paths", "file", "FILE_PATHS", "要上传的文件路径（可重复，与位置参数合并；向后兼容老用法）")
                               .short_('f')
                               .multiple_()
                               .hint_(ValueHint::FilePath))
                      .arg(flag("clobber", "clobber", "覆盖同名已有附件（先删后传）"))
                      .arg(concurrency_arg()));
  // The tag and --latest exclude each other, but neither is required, so the parser also accepts a
  // call with none of them.
  release.add_sub(Command("view")
                      .about_("查看 Release 详情（支持 `-l/--latest` 代替 `latest` 子命令）")
                      .after_help_(release_fields())
                      .arg(pos("tag", "TAG", "Tag 名称（与 `--latest` 互斥）").conflicts({"latest"}))
                      .arg(flag("latest", "latest", "查看最新 Release").short_('l').conflicts({"tag"}))
                      .arg(flag("web", "web", "在浏览器中打开").short_('w')));
  // make_latest takes a value here, whereas in create it is a switch. The parser sets no list of
  // allowed words for it; the help text alone names them. name and body have no default, so
  // leaving them out can be told from giving an empty text.
  release.add_sub(Command("edit")
                      .about_("编辑 Release（alias：update）")
                      .alias("update")
                      .arg(tag_pos())
                      .arg(opt("name", "name", "NAME", "修改 Release 名称").short_('n'))
                      .arg(opt("body", "body", "BODY", "修改 Release 描述").short_('b'))
                      .arg(flag("draft", "draft", "标记为草稿"))
                      .arg(flag("prerelease", "prerelease", "标记为预发布"))
                      .arg(opt("make_latest", "make-latest", "MAKE_LATEST", "设置最新版本标记（true/false/legacy）")));
  release.add_sub(Command("delete").about_("删除 Release").arg(tag_pos()).arg(confirm_flag()));
  release.add_sub(Command("latest").about_("查看最新 Release（alias：`view --latest`）").after_help_(release_fields()));
  // filename and pattern exclude each other and both are optional to the parser, so a call with
  // neither has to be caught by the code that runs the command.
  release.add_sub(Command("download")
                      .about_("下载 Release 附件")
                      .arg(tag_pos())
                      .arg(pos("filename", "FILENAME", "精确文件名（与 `-p/--pattern` 互斥）").conflicts({"pattern"}))
                      .arg(opt("pattern", "pattern", "GLOB", "glob pattern 批量下载（如 `*.deb`、`linux-*.tar.gz`）")
                               .short_('p')
                               .conflicts({"filename"}))
                      .arg(opt("output", "output", "OUTPUT", "保存路径（文件或目录）")
                               .short_('o')
                               .type_(ValueType::Path)
                               .hint_(ValueHint::AnyPath))
                      .arg(flag("share", "share", "生成分享下载链接（不下载文件）")));
  // The tag is positional and the asset name a required option, so the two cannot be swapped by
  // position.
  release.add_sub(Command("asset-delete")
                      .about_("删除单个附件（alias：delete-asset）")
                      .alias("delete-asset")
                      .arg(tag_pos())
                      .arg(opt("asset_name", "asset", "ASSET_NAME", "附件名称").required_())
                      .arg(confirm_flag()));
  return release;
}

// The group mark is set before the subcommands are added.
Command define_release() { return add_release_subcommands(top_level_command("release").as_group()); }

}  // namespace quarn::cli
