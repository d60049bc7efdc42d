// quarnctl label edit
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/repo_labels.h"
#include "cli/commands/label/common.h"
#include "cli/commands/record_fields.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::api {
struct Label;
}  // namespace quarn::api

namespace quarn::cli::label {
namespace {

using namespace defs;

// The three optionals keep "not given" apart from "given as empty text", so an empty --description
// still counts as a change.
struct EditArgs {
  std::string name;
  std::optional<std::string> new_name;
  std::optional<std::string> color;
  std::optional<std::string> description;
};

void run(Context& ctx, const EditArgs& a) {
  // Checked before the client and repository are fetched, so a call that changes nothing fails
  // without a request.
  if (!a.new_name && !a.color && !a.description) throw Error("请至少指定一个修改项：--name / --color / --description");
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  // Options the user left out are passed on as unset optionals. a.name addresses the label by its
  // current name, and new_name travels in the body.
  const auto l = api::update_label(
      c, repo, a.name, api::UpdateLabelBody{.color = a.color, .description = a.description, .new_name = a.new_name});
  // With --name the rename message wins, even if colour or description changed too, and takes both
  // names from the arguments. Otherwise the name comes from the reply and goes through shown_line.
  if (ctx.json()) core::print_json(ctx, l);
  else if (a.new_name) ctx.err().print(fmt::format("✓ 标签 {} 已重命名为 {}\n", a.name, *a.new_name));
  else ctx.err().print(fmt::format("✓ 标签 {} 已更新\n", ctx.err().shown_line(l.name.value_or(""))));
}

}  // namespace

Command edit_command() {
  return Cmd<EditArgs>("edit", run)
      .about_("编辑标签（重命名 / 改色 / 改描述）")
      .alias("update")
      .after_help_(fields_of<api::Label>())
      .arg(&EditArgs::name, pos("name", "NAME", "当前标签名称").required_())
      // --name renames; the positional NAME is the label's current name.
      .arg(&EditArgs::new_name, opt("new_name", "name", "NEW_NAME", "新名称（重命名）").alias("new-name"))
      .arg(&EditArgs::color, opt("color", "HEX", "新颜色（十六进制，不含 #）").short_('c'))
      .arg(&EditArgs::description, opt("description", "TEXT", "新描述").short_('d'));
}

}  // namespace quarn::cli::label
