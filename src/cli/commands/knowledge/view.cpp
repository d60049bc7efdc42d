// quarnctl knowledge view
#include <string>

#include <fmt/format.h>

#include "api/ops/knowledge.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::knowledge {
namespace {

void run(Context& ctx, const NoArgs&) {
  const auto& client = ctx.client();
  auto kb = api::get_knowledge_base(client, client.repo);
  if (ctx.json()) {
    core::print_json(ctx, kb);
    return;
  }
  // One line per field on a terminal, whatever the server's text holds.
  auto line = [&ctx](std::string_view label, const std::optional<std::string>& v) {
    // Labels are padded to 20 columns and followed by a space, so values line up as long as a
    // label is no longer than that; the longest here, LastCommitSha, has 13 characters.
    return fmt::format("{:<20} {}\n", label, ctx.out().shown_line(v.value_or("")));
  };
  // ID, LastCommitSha, Include and Exclude are printed even when absent, with a blank value. The
  // Model line appears only when the reply has an embedding model.
  std::string text = line("ID", kb.id) + line("LastCommitSha", kb.last_commit_sha);
  if (kb.embedding_model) text += line("Model", kb.embedding_model->name);
  text += line("Include", kb.include) + line("Exclude", kb.exclude);
  ctx.out().print(text);
}

}  // namespace

// The help lists more fields than the text view prints; the sync fields, metadata and statistics
// are left to the JSON output.
Command view_command() {
  return Cmd<NoArgs>("view", run)
      .about_("查看知识库信息（模型 / include / exclude / commit）")
      .after_help_(defs::fields({"embedding_model", "exclude", "id", "include", "issue_last_sync_time",
                                 "issue_sync_enabled", "last_commit_sha", "metadata", "statistics"}));
}

}  // namespace quarn::cli::knowledge
