// quarnctl user emails
#include <fmt/format.h>

#include "api/ops/users.h"
#include "cli/commands/user/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::user {
namespace {

// The labelled rows skip absent addresses, so the text can be shorter than the JSON form.
void run(Context& ctx, const NoArgs&) {
  auto e = api::get_user_emails(ctx.client());
  if (ctx.json()) return core::print_json(ctx, e);
  print_labelled_line(ctx, "Git Email", e.email);
  print_labelled_line(ctx, "Contact", e.contact_email);
  print_labelled_line(ctx, "System", e.system_email);
  // The first test asks whether the flag was sent, the second reads it: false prints "✗ 关", while
  // a missing flag prints nothing.
  if (e.system_email_contact) ctx.out().print(labelled_line("System 通知", *e.system_email_contact ? "✓ 开" : "✗ 关"));
  // Avoids a heading with a count of zero when the list is missing or empty.
  if (e.emails && !e.emails->empty()) {
    ctx.out().print(fmt::format("\n  所有邮箱（{}）:\n", e.emails->size()));
    for (const auto& addr : *e.emails) ctx.out().print(fmt::format("    - {}\n", ctx.out().shown_line(addr)));
  }
}

}  // namespace

Command emails_command() {
  return Cmd<NoArgs>("emails", run)
      .section_("profile", 4)
      .about_("列出自己的邮箱")
      .after_help_(defs::fields({"contact_email", "email", "emails", "system_email", "system_email_contact"}));
}

}  // namespace quarn::cli::user
