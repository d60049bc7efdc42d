// quarnctl knowledge models
#include "cli/commands/def_helpers.h"

namespace quarn::cli::knowledge {

Command models_command() {
  return Cmd<NoArgs>("models").about_("列出支持的 Embedding 模型").after_help_(defs::fields({"dimension", "name"}));
}

}  // namespace quarn::cli::knowledge
