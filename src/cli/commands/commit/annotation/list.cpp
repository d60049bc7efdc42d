// quarnctl commit annotation list
#include <optional>
#include <string>
#include <vector>

#include <algorithm>
#include "cli/commands/commit/common.h"
#include "cli/commands/record_fields.h"
#include "cli/kit/def_helpers.h"

#include <fmt/format.h>

#include "api/ops/commits.h"
#include "cli/kit/kit.h"
#include "core/output.h"
#include "util/error.h"

namespace quarn::api {
struct CommitAnnotation;
}  // namespace quarn::api

namespace quarn::cli::commit::annotation {
namespace {

using namespace defs;

// One commit as a positional, or several through --batch.
struct ListArgs {
  // Optional because --batch can take its place.
  std::optional<std::string> sha;
  std::vector<std::string> batch;
};

// Without --batch one commit is queried and its annotations fill a KEY / VALUE table. With it, all
// references go into one batch request and the table gains a COMMIT column.
void run(Context& ctx, const ListArgs& a) {
  const auto& client = ctx.client();
  if (a.batch.empty()) {
    // The argument rules below already demand one of the two; this check guards the dereference
    // that follows.
    if (!a.sha) throw Error("必须提供 SHA 或 --batch");
    const std::string sha = resolve_commit_sha(client, client.repo, *a.sha);
    auto list = api::get_commit_annotations(client, client.repo, sha);
    if (ctx.json()) {
      core::print_json(ctx, list);
      return;
    }
    // The notice goes to standard error, so standard output stays empty. JSON mode has returned by
    // now and prints even an empty list.
    if (list.empty()) {
      ctx.err().print(fmt::format("Commit {} 下没有 annotations\n", *a.sha));
      return;
    }
    tui::Table t({tui::table_column("KEY", 30), tui::table_column("VALUE", 50)});
    for (const auto& an : list) tui::table_add_row(t, {an.key.value_or(""), an.value.value_or("")});
    print_table(ctx, t);
    return;
  }
  // Checked before any reference is resolved, so an oversized list costs no lookups.
  if (a.batch.size() > 20) throw Error("批量查询最多支持 20 个 commit 引用");
  std::vector<std::string> shas;
  // One lookup for each reference that is not a full SHA. The first that cannot be resolved ends
  // the command before the batch request is sent.
  for (const auto& ref : a.batch) shas.push_back(resolve_commit_sha(client, client.repo, ref));
  api::CommitAnnotationsInBatchBody body;
  body.commit_hashes = shas;
  auto reply = api::get_commit_annotations_in_batch(client, client.repo, body);
  if (ctx.json()) {
    core::print_json(ctx, reply);
    return;
  }
  tui::Table t({tui::table_column("COMMIT", 10), tui::table_column("KEY", 30), tui::table_column("VALUE", 50)});
  // Rows follow the order of the request, not of the reply, and a reference given twice is listed
  // twice.
  for (const auto& sha : shas) {
    const std::string short_sha = sha.substr(0, 7);
    // The platform may write a hash in the other letter case than the one asked for.
    auto it = std::find_if(reply.begin(), reply.end(), [&](const api::CommitAnnotationInBatch& r) {
      return r.commit_hash && same_sha(*r.commit_hash, sha);
    });
    // A commit missing from the reply and one without annotations look the same here: one row
    // marked as having none.
    if (it != reply.end() && it->annotations && !it->annotations->empty()) {
      bool first = true;
      for (const auto& an : *it->annotations) {
        // The SHA appears only on the first row of its group; for a commit with two annotations
        // the second COMMIT cell is empty.
        tui::table_add_row(t, {first ? short_sha : "", an.key.value_or(""), an.value.value_or("")});
        first = false;
      }
    } else {
      tui::table_add_row(t, {short_sha, "(无)", ""});
    }
  }
  print_table(ctx, t);
}

}  // namespace

// The conflicts and required_unless rules name each other's ids, so exactly one of sha and batch
// is accepted.
Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出指定 commit 的所有 annotations")
      .after_help_(fields_of<api::CommitAnnotation>())
      .arg(&ListArgs::sha, sha_pos().conflicts({"batch"}).required_unless({"batch"}))
      .arg(&ListArgs::batch,
           csv_list("batch", "SHA,SHA,...", "批量查询的 commit 引用，逗号分隔或多次指定（最多 20 个）")
               .conflicts({"sha"})
               .required_unless({"sha"}));
}

}  // namespace quarn::cli::commit::annotation
