#pragma once
// The assignee and label commands of issues and pull requests: their lists,
// the pre-flight assignee check and the lines that report a change. Both
// kinds say the same but for the word that names the item.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/issues.h"
#include "api/records/users.h"
#include "cli/kit/command.h"
#include "core/context.h"

namespace quarn::cli::shared {

enum class ItemKind { Issue, Pull };

// The records of those commands: the item's NUMBER as typed, then a user
// name or a list of names.
struct ItemArgs {
  std::string number;
};
struct AssigneeCheckArgs {
  std::string number;
  std::string username;
};
struct ItemNamesArgs {
  std::string number;
  std::vector<std::string> names;
};

// The commands themselves, each from its head (word, about text, aliases,
// help) and the kind's NUMBER positional: the lists; the check, with the
// USERNAME positional; add, remove and set, with the positional of names.
Command item_list_command(Command head, Arg number, Cmd<ItemArgs>::Handler run);
Command assignee_check_command(Command head, Arg number, Cmd<AssigneeCheckArgs>::Handler run);
Command item_names_command(Command head, Arg number, Arg names, Cmd<ItemNamesArgs>::Handler run);

// "Issue" or "PR", as the lines name the item.
std::string_view item_word(ItemKind kind);

// JSON mode: the list through --jq ("[]" when empty). Otherwise
// "{word} #{number} 没有处理人" on standard error for an empty list, else the
// USERNAME (20), NICKNAME (20) and EMAIL (30) table.
void print_assignees(const core::Context& ctx, ItemKind kind, std::string_view number,
                     const std::vector<api::UserInfo>& users);

// The same for labels: "{word} #{number} 没有标签", else the NAME (24),
// COLOR (10) and DESCRIPTION (30) table.
void print_labels(const core::Context& ctx, ItemKind kind, std::string_view number,
                  const std::vector<api::Label>& labels);

// The pre-flight check: `check` sends it. Success prints "✓ ✓ 用户 {} 可以被
// assign 到 {word} #{}"; an API error prints "✗ ✗ 用户 {} 无法被 assign 到
// {word} #{}：{error}" and ends with status 1 without main's error line, so a
// refusal and a failed request look the same to the caller.
void check_assignee(const core::Context& ctx, ItemKind kind, std::string_view number, std::string_view username,
                    const std::function<void()>& check);

// "✓ {word} #{number} 已{verb} {n} 个{what}：{names joined by ", "}" on
// standard error: the line of adding or removing assignees or labels, the
// count being the names given.
void print_names_changed(const core::Context& ctx, ItemKind kind, std::string_view number, std::string_view verb,
                         std::string_view what, const std::vector<std::string>& names);

// The line of replacing the whole list: "✓ {word} #{number} {what}已替换为：
// {names}", or "✓ {word} #{number} {what}已清空" without names.
void print_names_replaced(const core::Context& ctx, ItemKind kind, std::string_view number, std::string_view what,
                          const std::vector<std::string>& names);

}  // namespace quarn::cli::shared
