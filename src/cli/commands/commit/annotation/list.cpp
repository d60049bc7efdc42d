// quarnctl commit annotation list
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/commit/common.h"
#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"

namespace quarn::api {
struct CommitAnnotation;
}  // namespace quarn::api

namespace quarn::cli::commit::annotation {
namespace {

using namespace defs;

// One commit as a positional, or several through --batch.
struct ListArgs {
  std::optional<std::string> sha;
  std::vector<std::string> batch;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出指定 commit 的所有 annotations")
      .after_help_(fields_of<api::CommitAnnotation>())
      .arg(&ListArgs::sha, sha_pos().conflicts({"batch"}).required_unless({"batch"}))
      .arg(&ListArgs::batch,
           opt("batch", "batch", "SHA,SHA,...", "批量查询的 commit 引用，逗号分隔或多次指定（最多 20 个）")
               .multiple_()
               .delimiter(',')
               .conflicts({"sha"})
               .required_unless({"sha"}));
}

}  // namespace quarn::cli::commit::annotation
