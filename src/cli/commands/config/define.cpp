/*
 * Declares the config group and its four subcommands, without any code to run them. Every key and
 * value argument is required, and list also answers to "ls".
 */
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"

namespace quarn::cli {

using namespace defs;

Command define_config() {
  // Used by get and unset; set has a shorter text of its own.
  const char* nested_key_help = "配置项名称（嵌套 key 用 `.` 分隔，如 `templates.gitignore_repo`）";
  return top_level_command("config")
      .sub(Command("list").about_("列出所有配置项").alias("ls"))
      .sub(Command("get").about_("获取配置项的值").arg(pos("key", "KEY", nested_key_help).required_()))
      .sub(Command("set")
               .about_("设置配置项的值")
               .arg(pos("key", "KEY", "配置项名称").required_())
               .arg(pos("value", "VALUE", "配置项值").required_()))
      .sub(Command("unset").about_("清除配置项的值，重置为 default").arg(pos("key", "KEY", nested_key_help).required_()))
      .as_group();
}

}  // namespace quarn::cli
