// quarnctl release edit
#include <optional>
#include <string>

#include "api/ops/releases.h"
#include "cli/commands/release/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "util/error.h"

namespace quarn::cli::release {
namespace {

using namespace defs;

// Optional fields tell an option left out from one given an empty text: -b with an empty value
// still counts as a change.
struct EditArgs {
  std::string tag;
  std::optional<std::string> name;
  std::optional<std::string> body;
  bool draft = false;
  bool prerelease = false;
  std::optional<std::string> make_latest;
};

void run(Context& ctx, const EditArgs& a) {
  // Checked before the release is looked up, so a call without changes costs no request.
  if (!a.name && !a.body && !a.draft && !a.prerelease && !a.make_latest)
    throw Error("请至少指定一项要修改的内容，使用 -h 查看帮助");
  const auto& c = ctx.client();
  const std::string repo = ctx.repo();
  auto r = api::get_release_by_tag(c, repo, a.tag);
  // Carries the changes only. A switch left out stays unset and is not sent as false, so this
  // command can turn draft or prerelease on but not off.
  api::UpdateReleaseBody body;
  body.name = a.name;
  body.body = a.body;
  if (a.draft) body.draft = true;
  if (a.prerelease) body.prerelease = true;
  // Passed on as typed; no check of the word is made here.
  body.make_latest = a.make_latest;
  api::update_release(c, repo, r.id.value_or(""), body);
  ctx.err().print("✓ Release {} 已编辑\n", a.tag);
}

}  // namespace

Command edit_command() {
  return Cmd<EditArgs>("edit", run)
      .section_("core", 4)
      .about_("编辑 Release（alias：update）")
      .alias("update")
      .arg(&EditArgs::tag, tag_pos())
      .arg(&EditArgs::name, opt("name", "NAME", "修改 Release 名称").short_('n'))
      .arg(&EditArgs::body, opt("body", "BODY", "修改 Release 描述").short_('b'))
      .arg(&EditArgs::draft, flag("draft", "标记为草稿"))
      .arg(&EditArgs::prerelease, flag("prerelease", "标记为预发布"))
      .arg(&EditArgs::make_latest, opt("make-latest", "MAKE_LATEST", "设置最新版本标记（true/false/legacy）"));
}

}  // namespace quarn::cli::release
