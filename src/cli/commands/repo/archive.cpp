// quarnctl repo archive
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

struct ArchiveArgs {
  std::optional<std::string> repo;
  bool yes = false;
};

// The repository is settled before the question so that the prompt names the real target. A
// declined prompt returns before the client is obtained, so no archive request is sent.
void run(Context& ctx, const ArchiveArgs& a) {
  const std::string repo = a.repo ? *a.repo : ctx.repo();
  if (!confirm(ctx, fmt::format("确定归档 {} ？归档后仓库将变为只读", repo), a.yes)) return;
  const auto& client = ctx.client();
  api::archive_repo(client, repo, json::Value(json::Object{}));
  // The notice goes to the error stream and the page address to standard output, so a script can
  // capture the address alone.
  ctx.err().print("✓ 已归档仓库 {}\n", repo);
  ctx.out().print("{}{}\n", client.web_url, repo);
}
}  // namespace

Command archive_command() {
  return Cmd<ArchiveArgs>("archive", run)
      .section_("manage", 13)
      .about_("归档仓库")
      .arg(&ArchiveArgs::repo, repo_pos())
      .arg(&ArchiveArgs::yes, yes_flag());
}

}  // namespace quarn::cli::repo
