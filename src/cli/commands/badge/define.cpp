/*
 * Builds the command tree for badge as data only: names, help texts, and the rules for each
 * argument, with no code that runs a command. Each argument is given an id first, then its name on
 * the command line. The three subcommands are chained onto one top-level command, which is closed
 * as a group at the end.
 */
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"
#include "cli/value_enums.h"

namespace quarn::cli {

using namespace defs;

// For get, both positionals are required and the format is limited to the listed values. For
// upload, key, sha and message are required. The value takes the full signed 64-bit range, and
// negative numbers are allowed explicitly so that "-5" is read as a value and not as a flag.
Command define_badge() {
  return top_level_command("badge")
      .sub(Command("get")
               .about_("获取指定徽章")
               .after_help_(fields({"color", "label", "link", "links", "message", "logo"}))
               .arg(pos("sha", "SHA", "Commit SHA 或 `latest`（默认拿默认分支最新 commit的 badge）").required_())
               .arg(pos("badge", "BADGE",
                        "Badge 名称（如 `ci/pipeline-as-code`，可通过 `quarnctl badge list` 查看可用名）")
                        .required_())
               .arg(opt("format", "format", "FORMAT", "响应格式：svg（默认）或 json。JSON 返结构化 label/message/color/logo 字段")
                        .short_('f')
                        .possible(badge_format_values()))
               .arg(opt("branch", "branch", "BRANCH", "指定分支（传则拿该分支最新 commit 的 badge，不传拿默认分支）")
                        .short_('B'))
               .arg(opt("output", "output", "FILE", "响应写到文件（不指定则输出到 stdout）")
                        .short_('o')
                        .hint_(ValueHint::FilePath))
               .arg(flag("web", "web", "在浏览器中打开 badge（不拉取、不写文件）").short_('w')))
      .sub(Command("list")
               .about_("列出仓库徽章")
               .after_help_(fields({"desc", "group", "link", "name", "type", "url"})))
      .sub(Command("upload")
               .about_("上传自定义徽章")
               .after_help_(fields({"latest_url", "url"}))
               .arg(opt("key", "key", "KEY", "徽章 key（如 security/scan）").short_('k').required_())
               .arg(opt("sha", "sha", "SHA", "Commit ID").required_())
               .arg(opt("message", "message", "MESSAGE", "徽章右侧显示内容").short_('m').required_())
               .arg(opt("value", "value", "VALUE", "徽章数值")
                        .range(ValueType::I64, INT64_MIN, INT64_MAX)
                        .allow_negative_numbers_())
               .arg(opt("link", "link", "LINK", "点击徽章右侧的跳转链接").short_('l'))
               .arg(flag("latest", "latest", "同时上传 latest 徽章")))
      .as_group();
}

}  // namespace quarn::cli
