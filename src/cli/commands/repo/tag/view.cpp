// quarnctl repo tag view
#include <string>

#include "api/ops/git.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/parts_common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::tag {
namespace {

using namespace defs;

// Shows one tag together with the commit it points to. run fetches the tag for the current
// repository and prints the record in JSON mode; otherwise it gathers labelled lines in one string
// and prints them at the end.
struct ViewArgs {
  std::string tag;
};

void run(Context& ctx, const ViewArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  auto t = api::get_tag(client, repo, a.tag);
  if (ctx.json()) {
    core::print_json(ctx, t);
    return;
  }
  // These first three lines are written even when the value is missing, with an empty value; the
  // commit lines below are left out instead.
  std::string out = label_line(ctx.out(), 14, "Name", t.name.value_or(""));
  out += label_line(ctx.out(), 14, "Target", t.target.value_or(""));
  out += label_line(ctx.out(), 14, "Target Type", t.target_type.value_or(""));
  if (t.commit) {
    const auto& c = *t.commit;
    if (c.sha) out += label_line(ctx.out(), 14, "Commit SHA", *c.sha);
    // Both levels are optional and are tested before the message is read. Taking the first line
    // alone keeps a long commit message from breaking the label layout.
    if (c.commit && c.commit->message) out += label_line(ctx.out(), 14, "Commit Msg", first_line(*c.commit->message));
    if (c.author && c.author->username) out += label_line(ctx.out(), 14, "Author", *c.author->username);
  }
  if (t.verification && t.verification->verified)
    out += label_line(ctx.out(), 14, "Verified", true_false(t.verification->verified));
  ctx.out().print(out);
}

}  // namespace

Command view_command() {
  return Cmd<ViewArgs>("view", run)
      .about_("查看 tag 详情（含指向的 commit）")
      .after_help_(fields_of<api::ApiTag>())
      .arg(&ViewArgs::tag, tag_pos());
}

}  // namespace quarn::cli::repo::tag
