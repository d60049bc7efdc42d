// quarnctl issue close
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/def_helpers.h"
#include "cli/commands/issue/common.h"
#include "cli/value_enums.h"

namespace quarn::cli::issue {
namespace {

using namespace defs;

struct CloseArgs {
  std::vector<std::int64_t> numbers;
  CloseReason reason = CloseReason::Completed;
  std::optional<std::string> comment;
};

}  // namespace

Command close_command() {
  return Cmd<CloseArgs>("close")
      .about_("关闭 Issue")
      .arg(&CloseArgs::numbers, numbers_pos())
      .arg(&CloseArgs::reason, opt("reason", "reason", "REASON", "关闭原因")
                                   .short_('r')
                                   .possible(close_reason_values())
                                   .default_("completed"))
      .arg(&CloseArgs::comment,
           opt("comment", "comment", "STRING", "附一条关闭评论（可选）。提供后会先 POST 评论再关闭 Issue").short_('c'));
}

}  // namespace quarn::cli::issue
