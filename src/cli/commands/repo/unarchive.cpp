// quarnctl repo unarchive
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/repositories.h"
#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "json/value.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

// Lifts the archived state of the named repository, or of the current one when none is named, then
// prints its address.
struct UnarchiveArgs {
  std::optional<std::string> repo;
};

void run(Context& ctx, const UnarchiveArgs& a) {
  const std::string repo = a.repo ? *a.repo : ctx.repo();
  const auto& client = ctx.client();
  // The call takes a JSON body, and an empty object is passed since there is nothing to set.
  api::unarchive_repo(client, repo, json::Value(json::Object{}));
  ctx.err().print("✓ 已解除归档仓库 {}\n", repo);
  // Only the address goes to standard output, so a script can capture it.
  ctx.out().print("{}{}\n", client.web_url, repo);
}
}  // namespace

Command unarchive_command() {
  return Cmd<UnarchiveArgs>("unarchive", run)
      .section_("manage", 14)
      .about_("解除仓库归档")
      .arg(&UnarchiveArgs::repo, repo_pos());
}

}  // namespace quarn::cli::repo
