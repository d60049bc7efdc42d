// quarnctl commit show
#include <string>

#include <fmt/format.h>
#include "cli/commands/record_fields.h"
#include "cli/kit/def_helpers.h"

#include "api/ops/commits.h"
#include "api/ops/git.h"
#include "cli/commands/commit/common.h"
#include "cli/kit/kit.h"
#include "core/output.h"

namespace quarn::api {
struct Commit;
}  // namespace quarn::api

namespace quarn::cli::commit {
namespace {

using namespace defs;

struct ShowArgs {
  std::string ref_;
};

void run(Context& ctx, const ShowArgs& a) {
  const auto& client = ctx.client();
  // The ref is passed on as typed, whether it is a sha, a branch or a tag.
  auto c = api::get_commit(client, client.repo, a.ref_);
  if (ctx.json()) {
    core::print_json(ctx, c);
    return;
  }
  // The header fields are one line each on a terminal; only the message
  // keeps its lines.
  const auto& shown = ctx.out();
  std::string out = fmt::format("commit {}\n", shown.shown_line(c.sha.value_or("-")));
  // Without the nested commit record only the sha line and the parents are printed.
  if (c.commit) {
    // An absent signature drops both of its lines. A present one keeps both, with "-" for an
    // absent name or email and nothing after the label when there is no date.
    auto sig = [&](const char* who, const char* when, const std::optional<api::Signature>& s) {
      if (!s) return;
      out += fmt::format("{}{} <{}>\n", who, shown.shown_line(s->name.value_or("-")),
                         shown.shown_line(s->email.value_or("-")));
      out += fmt::format("{}{}\n", when, core::format_optional_timestamp(s->date).value_or(""));
    };
    sig("Author:    ", "AuthorDate:", c.commit->author);
    sig("Commit:    ", "CommitDate:", c.commit->committer);
    if (c.commit->message) {
      out += "\n";
      std::string_view rest = *c.commit->message;
      // Cuts the message at each newline and indents every piece: "fix\r\n\nbody" gives "fix", an
      // empty line and "body". A closing newline adds no extra line, because rest is then empty.
      while (!rest.empty()) {
        auto nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out += fmt::format("    {}\n", line);
        // The last line has no newline. Leaving here is needed because npos + 1 wraps to 0, so
        // rest would never shrink and the loop would not end.
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
      }
      out += "\n";
    }
  }
  if (c.parents && !c.parents->empty()) {
    // Cut after the sha is made safe, so the cut counts what is shown.
    auto parents = *c.parents;
    // Works on the copy, so the record keeps its own shas.
    for (auto& p : parents)
      if (p.sha) p.sha = shown.shown_line(*p.sha);
    auto shorts = short_parent_shas(parents);
    std::string joined;
    for (const auto& s : shorts) joined += (joined.empty() ? "" : " ") + s;
    out += fmt::format("Parents:   {}\n", joined);
  }
  ctx.out().print(out);
}

}  // namespace

Command show_command() {
  return Cmd<ShowArgs>("show", run)
      .about_("查看单个 commit 详情")
      .after_help_(fields_of<api::Commit>())
      .arg(&ShowArgs::ref_, pos("ref_", "REF", "Commit SHA / 分支名 / tag 名（必填）").required_());
}

}  // namespace quarn::cli::commit
