/*
 * Builds the commands that list, check and change the assignees and labels of an issue or pull
 * request, and prints their results. The builders bind each positional to a field of an argument
 * record and attach the caller's handler; the printers take the item's kind and number and produce
 * the text. item_word is the single place where the two kinds differ. List tables go through
 * print_list, while the check and change reports go to the error stream.
 */
#include "cli/commands/shared/item_lists.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/client/error.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "util/error.h"

namespace quarn::cli::shared {

std::string_view item_word(ItemKind kind) { return kind == ItemKind::Issue ? "Issue" : "PR"; }

// The member pointer ties the parsed positional to the record field, so the handler reads
// args.number without looking anything up by name.
Command item_list_command(Command head, Arg number, Cmd<ItemArgs>::Handler run) {
  return Cmd<ItemArgs>(std::move(head), run).arg(&ItemArgs::number, std::move(number));
}

// USERNAME is defined here and required, since it is the same for both kinds; NUMBER comes from
// the caller.
Command assignee_check_command(Command head, Arg number, Cmd<AssigneeCheckArgs>::Handler run) {
  return Cmd<AssigneeCheckArgs>(std::move(head), run)
      .arg(&AssigneeCheckArgs::number, std::move(number))
      .arg(&AssigneeCheckArgs::username, defs::pos("username", "USERNAME", "要检查的用户名").required_());
}

// Whether names may be left out or repeated is settled by the Arg the caller passes, not here.
Command item_names_command(Command head, Arg number, Arg names, Cmd<ItemNamesArgs>::Handler run) {
  return Cmd<ItemNamesArgs>(std::move(head), run)
      .arg(&ItemNamesArgs::number, std::move(number))
      .arg(&ItemNamesArgs::names, std::move(names));
}

void print_assignees(const core::Context& ctx, ItemKind kind, std::string_view number,
                     const std::vector<api::UserInfo>& users) {
  // The three widths and the three cells that row returns must stay in the same order.
  print_list<api::UserInfo>(
      ctx, users,
      {.columns = {tui::table_column("USERNAME", 20), tui::table_column("NICKNAME", 20),
                   tui::table_column("EMAIL", 30)},
       .row =
           [](const api::UserInfo& u) {
             // A field the server left out becomes an empty cell, so each row still has three.
             return std::vector<std::string>{u.username.value_or(""), u.nickname.value_or(""), u.email.value_or("")};
           },
       .empty_note = fmt::format("{} #{} 没有处理人\n", item_word(kind), number)});
}

void print_labels(const core::Context& ctx, ItemKind kind, std::string_view number,
                  const std::vector<api::Label>& labels) {
  print_list<api::Label>(
      ctx, labels,
      {.columns = {tui::table_column("NAME", 24), tui::table_column("COLOR", 10), tui::table_column("DESCRIPTION", 30)},
       .row =
           [](const api::Label& l) {
             return std::vector<std::string>{l.name.value_or(""), l.color.value_or(""), l.description.value_or("")};
           },
       .empty_note = fmt::format("{} #{} 没有标签\n", item_word(kind), number)});
}

void check_assignee(const core::Context& ctx, ItemKind kind, std::string_view number, std::string_view username,
                    const std::function<void()>& check) {
  // Only api::ApiError counts as a refusal; other exceptions pass through to the caller
  // unreported.
  try {
    check();
  } catch (const api::ApiError& e) {
    ctx.err().print(
        fmt::format("✗ ✗ 用户 {} 无法被 assign 到 {} #{}：{}\n", username, item_word(kind), number, e.message()));
    // Leaving by exception also skips the success line below.
    throw ExitStatus{1};
  }
  ctx.err().print(fmt::format("✓ ✓ 用户 {} 可以被 assign 到 {} #{}\n", username, item_word(kind), number));
}

void print_names_changed(const core::Context& ctx, ItemKind kind, std::string_view number, std::string_view verb,
                         std::string_view what, const std::vector<std::string>& names) {
  // The count is names.size(), duplicates included: bob, amy, bob reports 3.
  ctx.err().print(fmt::format("✓ {} #{} 已{} {} 个{}：{}\n", item_word(kind), number, verb, names.size(), what,
                              fmt::join(names, ", ")));
}

void print_names_replaced(const core::Context& ctx, ItemKind kind, std::string_view number, std::string_view what,
                          const std::vector<std::string>& names) {
  // Without this branch an empty list would end in a bare colon.
  if (names.empty()) ctx.err().print(fmt::format("✓ {} #{} {}已清空\n", item_word(kind), number, what));
  else ctx.err().print(fmt::format("✓ {} #{} {}已替换为：{}\n", item_word(kind), number, what, fmt::join(names, ", ")));
}

}  // namespace quarn::cli::shared
