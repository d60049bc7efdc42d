// quarnctl issue reopen
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/def_helpers.h"
#include "cli/commands/issue/common.h"

namespace quarn::cli::issue {
namespace {

using namespace defs;

struct ReopenArgs {
  std::vector<std::int64_t> numbers;
  std::optional<std::string> comment;
};

}  // namespace

Command reopen_command() {
  return Cmd<ReopenArgs>("reopen")
      .about_("重新打开 Issue")
      .arg(&ReopenArgs::numbers, numbers_pos())
      .arg(&ReopenArgs::comment,
           opt("comment", "comment", "STRING", "附一条重开评论（可选）。提供后会先 POST 评论再重开 Issue").short_('c'));
}

}  // namespace quarn::cli::issue
