/*
 * Describes the alias group to the argument parser as one chained expression: its four subcommands
 * with their help texts, positionals and flags. It only declares; the work is done by the run
 * functions.
 */
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"

namespace quarn::cli {

using namespace defs;

// For `delete`, the parser refuses NAME together with --all but accepts neither, so the run
// function has to reject that case itself. The "name" in conflicts is the positional's id, not its
// NAME label.
Command define_alias() {
  return top_level_command("alias")
      .sub(Command("list").about_("列出全部 alias（alias：ls）").alias("ls"))
      .sub(Command("set")
               .about_("创建 alias")
               .arg(pos("name", "NAME", "alias 名称（不能与内置子命令同名）").required_())
               .arg(pos("expansion", "EXPANSION", "expansion 字符串。传 `-` 从 stdin 读避免 shell quoting 问题").required_())
               .arg(flag("shell", "shell",
                         "expansion 以 shell 模式执行（走 `sh -c`，Windows `cmd /C`）；等同 expansion 以 `!` 开头"))
               .arg(flag("clobber", "clobber", "已存在时覆盖（默认拒绝，避免误覆盖）")))
      .sub(Command("delete")
               .about_("删除指定 alias 或 --all 清空全部")
               .arg(pos("name", "NAME", "要删除的 alias 名称（与 --all 互斥）"))
               .arg(flag("all", "all", "删除全部 alias").conflicts({"name"})))
      .sub(Command("import")
               .about_("从 TOML 文件或 stdin 批量导入")
               .arg(pos("file", "FILE", "输入文件路径；不指定时从 stdin 读").type_(ValueType::Path).hint_(ValueHint::FilePath))
               .arg(flag("clobber", "clobber", "已存在的同名 alias 覆盖（默认 skip）")))
      .as_group();
}

}  // namespace quarn::cli
