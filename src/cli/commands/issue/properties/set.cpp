// quarnctl issue properties set
#include <string>
#include <vector>

#include "cli/commands/def_helpers.h"
#include "cli/commands/issue/common.h"

namespace quarn::cli::issue::properties {
namespace {

struct SetArgs {
  std::string number;
  std::vector<std::string> property;
};

}  // namespace

Command set_command() {
  return Cmd<SetArgs>("set")
      .about_("批量设置指定 Issue 的自定义属性值")
      .arg(&SetArgs::number, number_pos())
      .arg(&SetArgs::property, csv_list("property", "property", "KEY=VAL",
                                        "属性键值对，格式 `KEY=VAL`；可重复传 `-p`，也支持单次以英文逗号分隔多对")
                                   .short_('p'));
}

}  // namespace quarn::cli::issue::properties
