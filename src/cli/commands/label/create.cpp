// quarnctl label create
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/repo_labels.h"
#include "cli/commands/label/common.h"
#include "cli/commands/record_fields.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "util/time.h"

namespace quarn::api {
struct Label;
}  // namespace quarn::api

namespace quarn::cli::label {
namespace {

using namespace defs;

struct CreateArgs {
  std::string name;
  // Left unset when --color is not given, which is what makes run draw a random colour.
  std::optional<std::string> color;
  std::string description;
  bool force = false;
};

// Tells whether a failed create means the label is already there. Only HTTP status errors qualify.
// 409 and 422 count whatever the body says; for another status the body must contain 已存在 or, in
// any ASCII case, "exist", so "Already Exists" matches.
bool is_conflict(const api::ApiError& e) {
  if (!e.is(api::ApiError::Kind::HttpStatus)) return false;
  if (e.status() == 409 || e.status() == 422) return true;
  if (e.body().find("已存在") != std::string::npos) return true;
  std::string lower = e.body();
  // Changes only the bytes A to Z, which leaves UTF-8 text in the body intact.
  for (auto& ch : lower)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return lower.find("exist") != std::string::npos;
}

void run(Context& ctx, const CreateArgs& a) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  // Chosen once before the request, so the create, the --force update and the final message all
  // use the same colour. With --force and no --color, an existing label is therefore sent a random
  // one.
  const std::string color = a.color ? *a.color : random_label_color(util::unix_now());
  std::optional<std::string> description;
  // The option defaults to empty text, so empty counts as not given and the field stays unset.
  if (!a.description.empty()) description = a.description;
  api::Label made;
  try {
    made = api::create_label(c, repo, api::CreateLabelBody{.color = color, .description = description, .name = a.name});
  } catch (const api::ApiError& e) {
    // Without --force, or for an error that is not a conflict, the original exception goes on to
    // the caller.
    if (!a.force || !is_conflict(e)) throw;
    ctx.err().print(fmt::format("标签 {} 已存在，--force 改为更新\n", a.name));
    const auto updated =
        api::update_label(c, repo, a.name, api::UpdateLabelBody{.color = color, .description = description});
    if (ctx.json()) core::print_json(ctx, updated);
    else ctx.err().print(fmt::format("✓ 标签 {} 已更新\n", ctx.err().shown_line(updated.name.value_or(""))));
    return;
  }
  if (ctx.json()) core::print_json(ctx, made);
  else
    ctx.err().print(
        fmt::format("✓ 标签 {} 已创建（color: {}）\n", ctx.err().shown_line(made.name.value_or("")), color));
}

}  // namespace

Command create_command() {
  return Cmd<CreateArgs>("create", run)
      .about_("创建标签")
      .after_help_(fields_of<api::Label>())
      .arg(&CreateArgs::name, pos("name", "NAME", "标签名称（位置参数）").required_())
      .arg(&CreateArgs::color, opt("color", "HEX", "颜色（十六进制，不含 #）；未指定时随机生成一个鲜艳色").short_('c'))
      .arg(&CreateArgs::description, opt("description", "TEXT", "标签描述").short_('d').default_(""))
      .arg(&CreateArgs::force, flag("force", "标签已存在时改为更新其 color/description（默认 fail）").short_('f'));
}

}  // namespace quarn::cli::label
