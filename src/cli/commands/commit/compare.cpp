// quarnctl commit compare
#include <string>
#include <vector>

#include "cli/commands/def_helpers.h"

namespace quarn::cli::commit {
namespace {

using namespace defs;

struct CompareArgs {
  std::string base;
  std::string head;
};

std::vector<std::string> commit_record() { return {"author", "commit", "committer", "parents", "sha"}; }

std::string compare_fields() {
  return append_json_fields_help({
      {"顶层", {"base_commit", "commits", "files", "head_commit", "merge_base_commit", "total_commits"}},
      {"base_commit", commit_record()},
      {"commits[]", commit_record()},
      {"files[]",
       {"additions", "deletions", "mode", "name", "patch", "path", "previous_filename", "previous_mode", "status"}},
      {"head_commit", commit_record()},
      {"merge_base_commit", commit_record()},
  });
}

}  // namespace

Command compare_command() {
  return Cmd<CompareArgs>("compare")
      .about_("比较两个 ref 之间的差异")
      .after_help_(compare_fields())
      .arg(&CompareArgs::base, pos("base", "BASE", "基准 ref（分支 / tag / commit）").required_())
      .arg(&CompareArgs::head, pos("head", "HEAD", "目标 ref（分支 / tag / commit）").required_());
}

}  // namespace quarn::cli::commit
