/*
 * Builds the declaration of the api command: one required path, then options and a flag chained
 * onto top_level_command. The first string of each entry is the name of an ApiArgs field and the
 * next is the spelling on the command line, as in raw_field and raw-field, so renaming a field
 * means changing it here too.
 */
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"

namespace quarn::cli {

using namespace defs;

Command define_api() {
  return top_level_command("api")
      .arg(pos("path", "path", "API path，以 `/` 开头自动 prepend base URL；含 `{owner}` / `{repo}` 自动替换").required_())
      .arg(opt("method", "method", "string", "HTTP method（默认有 body 时 POST，否则 GET）").short_('X'))
      .arg(opt("header", "header", "K: V", "追加 HTTP header（格式 `K: V`，可多次）").short_('H').multiple_())
      .arg(opt("raw_field", "raw-field", "K=V", "表单字段（字符串值；格式 `K=V`，可多次）").short_('f').multiple_())
      .arg(opt("field", "field", "K=V",
               "表单字段（带类型推断：`true`/`false`/`null`/数字/字符串；格式 `K=V`，可多次）")
               .short_('F')
               .multiple_())
      .arg(opt("input", "input", "file", "请求 body 来源（文件路径，或 `-` 从 stdin 读）"))
      .arg(opt("jq", "jq", "expr",
               "使用 mini-jq 筛选 JSON 字段；支持字段路径、多字段与 `[]` 数组遍历。 复杂表达式请 pipe 到外部 `jq`。"))
      .arg(flag("paginate", "paginate",
                "自动翻页（page=1,2,…，每页 100），合并 JSON array 响应为一个大 array； 响应非 array 时报错"));
}

}  // namespace quarn::cli
