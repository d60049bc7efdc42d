// quarnctl release view
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/releases.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/release/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::release {
namespace {

using namespace defs;

struct ViewArgs {
  std::optional<std::string> tag;
  bool latest = false;
  bool web = false;
};

// JSON mode writes the whole record and returns, so no text or table mixes into that output.
// Otherwise the heading lines and the body are gathered in one string and written together, and
// the asset table follows only when there are assets.
void print_release(Context& ctx, const api::Release& r) {
  if (ctx.json()) {
    core::print_json(ctx, r);
    return;
  }
  auto& out = ctx.out();
  auto words = status_words(r);
  std::string text =
      fmt::format("{} — {}\n", out.shown_line(r.tag_name.value_or("")), out.shown_line(r.name.value_or("")));
  // Status words "a" and "b" come out as "a | b"; with no words the whole line is left out.
  if (!words.empty()) text += fmt::format("状态: {}\n", join(words, " | "));
  if (r.author && r.author->username && !r.author->username->empty())
    text += fmt::format("作者: {}\n", out.shown_line(*r.author->username));
  text += fmt::format("发布时间: {}\n", core::format_timestamp(r.published_at.value_or("")));
  if (r.body && !r.body->empty()) text += fmt::format("\n{}\n", out.shown(*r.body));
  out.styled(text);
  // The loop below dereferences r.assets without a test of its own, so a release with no asset
  // list has to leave here.
  if (asset_count(r) == 0) return;
  ctx.out().print("\n附件:\n");
  tui::Table t({tui::table_column("NAME", 30), tui::table_column("SIZE", 12), tui::table_column("DOWNLOADS", 10),
                tui::table_column("URL", 60)});
  for (const auto& a : *r.assets)
    tui::table_add_row(t, {a.name.value_or(""), core::format_size(a.size.value_or(0)),
                           std::to_string(a.download_count.value_or(0)), download_link(a).value_or("-")});
  print_table(ctx, t);
}

void run(Context& ctx, const ViewArgs& a) {
  const auto& c = ctx.client();
  if (a.latest) {
    print_release(ctx, api::get_latest_release(c, c.repo));
    return;
  }
  const std::string tag = a.tag.value_or("");
  if (a.web) {
    // Nothing is put between web_url and the repository path, so web_url has to bring its own
    // trailing slash. This branch returns before a release is fetched, so an unknown tag goes
    // unnoticed here.
    std::string url = c.web_url + c.repo + "/-/releases/tag/" + tag;
    ctx.err().print("正在打开 {}\n", url);
    ctx.open_in_browser(url);
    return;
  }
  print_release(ctx, api::get_release_by_tag(c, c.repo, tag));
}

}  // namespace

// The tag and `latest` each name the other as a conflict, so run can test `latest` first without
// dropping a tag the user gave.
Command view_command() {
  return Cmd<ViewArgs>("view", run)
      .section_("core", 3)
      .about_("查看 Release 详情（支持 `-l/--latest` 代替 `latest` 子命令）")
      .after_help_(fields_of<api::Release>())
      .arg(&ViewArgs::tag, pos("tag", "TAG", "Tag 名称（与 `--latest` 互斥）").conflicts({"latest"}))
      .arg(&ViewArgs::latest, flag("latest", "查看最新 Release").short_('l').conflicts({"tag"}))
      .arg(&ViewArgs::web, flag("web", "在浏览器中打开").short_('w'));
}

}  // namespace quarn::cli::release
