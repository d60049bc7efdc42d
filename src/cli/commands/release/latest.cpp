// quarnctl release latest
#include <fmt/format.h>

#include "api/ops/releases.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/release/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::release {

namespace {

// JSON output prints the whole record and returns early. Otherwise the text is gathered in one
// string and written by a single styled call, since it may hold colour codes.
void print_latest(Context& ctx, const api::Release& r) {
  if (ctx.json()) {
    core::print_json(ctx, r);
    return;
  }
  auto& out = ctx.out();
  auto words = status_words(r);
  // A release that is latest and a prerelease gets "  [Latest, Pre release]"; without any status
  // word the brackets disappear as well.
  std::string suffix = words.empty() ? std::string() : fmt::format("  [{}]", join(words, ", "));
  std::string text =
      fmt::format("{} — {}{}\n", out.shown_line(r.tag_name.value_or("")), out.shown_line(r.name.value_or("")), suffix);
  text += fmt::format("发布时间: {}\n", core::format_timestamp(r.published_at.value_or("")));
  if (r.author && r.author->username && !r.author->username->empty())
    text += fmt::format("作者: {}\n", out.shown_line(*r.author->username));
  // A missing asset list counts as 0, so the line is left out for it just as for an empty list.
  if (asset_count(r) > 0)
    text += fmt::format("附件: {} 个文件, 共 {}\n", asset_count(r), core::format_size(assets_size(r)));
  out.styled(text);
}

void run(Context& ctx, const NoArgs&) {
  const auto& c = ctx.client();
  const std::string repo = ctx.repo();
  print_latest(ctx, api::get_latest_release(c, repo));
}

}  // namespace

// The help lists the fields taken from the Release type, not a list written by hand.
Command latest_command() {
  return Cmd<NoArgs>("latest", run)
      .section_("core", 7)
      .about_("查看最新 Release（alias：`view --latest`）")
      .after_help_(defs::fields_of<api::Release>());
}

}  // namespace quarn::cli::release
