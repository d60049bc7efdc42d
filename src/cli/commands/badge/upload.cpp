// quarnctl badge upload
#include <cstdint>
#include <optional>
#include <string>

#include "api/ops/badges.h"
#include "cli/commands/record_fields.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::badge {
namespace {

using namespace defs;

// An absent value or link stays unset and is not turned into zero or empty text.
struct UploadArgs {
  std::string key;
  std::string sha;
  std::string message;
  std::optional<std::int64_t> value;
  std::optional<std::string> link;
  bool latest = false;
};

// Copies the arguments into the request body, sends it, and reports in one of two forms. An upload
// that throws leaves before any success line.
void run(Context& ctx, const UploadArgs& a) {
  const auto& client = ctx.client();
  api::UploadBadgeBody body;
  body.key = a.key;
  if (a.latest) body.latest = true;  // absent otherwise, never false
  body.link = a.link;
  body.message = a.message;
  body.sha = a.sha;
  body.value = a.value;
  auto res = api::upload_badge(client, client.repo, body);
  // JSON output replaces the readable report entirely, so the two are never mixed.
  if (ctx.json()) {
    core::print_json(ctx, res);
    return;
  }
  ctx.err().print("✓ 徽章已上传\n");
  // Both addresses are optional in the reply, and an empty one is skipped like an absent one.
  if (res.url && !res.url->empty()) ctx.err().print("  Commit URL: {}\n", *res.url);
  if (res.latest_url && !res.latest_url->empty()) ctx.err().print("  Latest URL: {}\n", *res.latest_url);
}

}  // namespace

// The help lists the fields of the upload result. Key, sha and message must be given, so run()
// copies them without a check.
Command upload_command() {
  return Cmd<UploadArgs>("upload", run)
      .about_("上传自定义徽章")
      .after_help_(fields_of<api::UploadBadgeResult>())
      .arg(&UploadArgs::key, opt("key", "KEY", "徽章 key（如 security/scan）").short_('k').required_())
      .arg(&UploadArgs::sha, opt("sha", "SHA", "Commit ID").required_())
      .arg(&UploadArgs::message, opt("message", "MESSAGE", "徽章右侧显示内容").short_('m').required_())
      .arg(&UploadArgs::value, i64_opt("value", "VALUE", "徽章数值"))
      .arg(&UploadArgs::link, opt("link", "LINK", "点击徽章右侧的跳转链接").short_('l'))
      .arg(&UploadArgs::latest, flag("latest", "同时上传 latest 徽章"));
}

}  // namespace quarn::cli::badge
