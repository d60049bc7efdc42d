/*
 * Declares the label command and its seven subcommands as data: words, aliases, help text,
 * argument ids and value ranges, with no handlers attached. In these calls opt and flag take an
 * argument id first and the long option name second, while pos takes an id and a value name. Rules
 * between arguments refer to the ids, as in the conflict of web with search and limit.
 */
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"
#include "cli/value_enums.h"

namespace quarn::cli {

using namespace defs;

// In edit, the positional already holds the id "name", so the option spelled --name has the id
// "new_name". Keep the two apart when adding arguments: the id identifies the value, the second
// text is what the user types. NUMBER spans the whole signed 64-bit range, so this range does not
// turn away zero or negative numbers.
Command define_label() {
  // Shared so that list, create, edit, issue-list and pull-list show the same four label fields
  // after their help; delete and clone show none.
  auto label_fields = [] { return fields({"color", "description", "id", "name"}); };
  return top_level_command("label")
      .sub(Command("list")
               .about_("列出仓库所有标签")
               .after_help_(label_fields())
               .arg(opt("search", "search", "QUERY", "按关键词搜索标签名称").short_('s').alias("keyword"))
               .arg(opt("limit", "limit", "N", "返回数量上限（默认 30，上限 100）")
                        .short_('L')
                        .range(ValueType::U32, 0, UINT32_MAX)
                        .default_(default_text(DefaultConst::U32_30)))
               .arg(flag("web", "web", "在浏览器中打开仓库的 Labels 页面").short_('w').conflicts({"search", "limit"})))
      .sub(Command("create")
               .about_("创建标签")
               .after_help_(label_fields())
               .arg(pos("name", "NAME", "标签名称（位置参数）").required_())
               .arg(opt("color", "color", "HEX", "颜色（十六进制，不含 #）；未指定时随机生成一个鲜艳色").short_('c'))
               .arg(opt("description", "description", "TEXT", "标签描述").short_('d').default_(""))
               .arg(flag("force", "force", "标签已存在时改为更新其 color/description（默认 fail）").short_('f')))
      .sub(Command("edit")
               .about_("编辑标签（重命名 / 改色 / 改描述）")
               .alias("update")
               .after_help_(label_fields())
               .arg(pos("name", "NAME", "当前标签名称").required_())
               .arg(opt("new_name", "name", "NEW_NAME", "新名称（重命名）").alias("new-name"))
               .arg(opt("color", "color", "HEX", "新颜色（十六进制，不含 #）").short_('c'))
               .arg(opt("description", "description", "TEXT", "新描述").short_('d')))
      .sub(Command("delete")
               .about_("删除标签")
               .arg(pos("name", "NAME", "标签名称").required_())
               .arg(yes_flag()))
      .sub(Command("clone")
               .about_("从源仓库复制 labels 到当前仓库")
               .arg(pos("source", "SOURCE_REPO", "源仓库路径（如 `group/repo` 或 `group/sub-group/repo`）").required_())
               .arg(flag("force", "force",
                         "已存在的同名 label：默认 skip，--force 时改用 `patch_label` 覆盖 color/description")
                        .short_('f')))
      .sub(Command("issue-list")
               .about_("列出某个 Issue 的标签")
               .after_help_(label_fields())
               .arg(pos("number", "NUMBER", "Issue 编号").required_().range(ValueType::I64, INT64_MIN, INT64_MAX)))
      .sub(Command("pull-list")
               .about_("列出某个 PR 的标签")
               .alias("pr-list")
               .after_help_(label_fields())
               .arg(pos("number", "NUMBER", "Pull 编号").required_().range(ValueType::I64, INT64_MIN, INT64_MAX)))
      .as_group();
}

}  // namespace quarn::cli
