/*
 * Holds the argument structs of the issue subcommands and the code that fills them from parsed
 * matches. Structs with plain fields name them in QUARN_ARGS, while EditArgs and PropertiesArgs
 * have hand-written extract_args overloads. The chosen subcommand is held as a variant next to an
 * array of command words, both at the top level and again for the nested properties and assignees
 * groups. Optional fields keep "not given" apart from an empty or zero value.
 */
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/tree/extract.h"
#include "cli/value_enums.h"

namespace quarn::cli::issue {

using ::quarn::cli::CloseReason;

// The text the platform expects for a close reason.
inline std::string_view close_reason_name(CloseReason r) {
  // Every reason other than NotPlanned yields "completed", so a new enumerator needs its own case
  // here if it is to have different text.
  return r == CloseReason::NotPlanned ? "not_planned" : "completed";
}

namespace detail {
// An optional list is present exactly when its option was given.
inline void take_optional_list(Matches& m, std::string_view id, std::optional<std::vector<std::string>>& out) {
  // Clearing first means a reused output struct cannot keep a list from an earlier extraction when
  // the option is absent.
  out.reset();
  auto* e = m.find(id);
  // Values without an occurrence still count as present, and so does an occurrence without values;
  // only an entry lacking both is treated as not given.
  if (!e || (e->occurrences == 0 && e->values.empty())) return;
  // The list is read into a local and moved at the end, so out stays empty if take throws.
  std::vector<std::string> v;
  take(m, id, v);
  out = std::move(v);
}
}  // namespace detail

struct ListArgs {
  std::optional<std::string> state;
  std::optional<std::string> keyword;
  std::optional<std::string> priority;
  std::optional<std::string> labels;
  std::optional<std::string> author;
  std::optional<std::string> assignee;
  std::optional<std::string> closed_after;
  std::optional<std::string> closed_before;
  std::optional<std::string> updated_after;
  std::optional<std::string> updated_before;
  std::optional<std::string> sort;
  uint32_t limit = 30;
  uint32_t stale_days = 0;
  bool wide = false;
};
QUARN_ARGS(ListArgs, state, keyword, priority, labels, author, assignee, closed_after, closed_before, updated_after,
           updated_before, sort, limit, stale_days, wide)

struct CreateArgs {
  std::optional<std::string> title;
  std::optional<std::string> body;
  // Being a plain string, this cannot tell an option left out from an empty value, unlike title
  // and body.
  std::string priority;
  std::vector<std::string> labels;
  std::vector<std::string> assignees;
  std::optional<std::string> start_date;
  std::optional<std::string> end_date;
  bool invisible = false;
  std::vector<std::string> attach;
};
QUARN_ARGS(CreateArgs, title, body, priority, labels, assignees, start_date, end_date, invisible, attach)

struct ViewArgs {
  std::string number;
  bool web = false;
  bool comments = false;
};
QUARN_ARGS(ViewArgs, number, web, comments)

struct EditArgs {
  std::string number;
  std::optional<std::string> title;
  std::optional<std::string> body;
  std::optional<std::string> priority;
  std::optional<std::string> start_date;
  std::optional<std::string> end_date;
  // The two flags together separate "neither given" from a request in either direction, which a
  // single bool could not do.
  bool invisible = false;
  bool no_invisible = false;
  std::vector<std::string> add_assignee;
  std::vector<std::string> remove_assignee;
  // Unlike the add and remove lists, this one separates an absent option (nullopt) from a list
  // that was given but holds no names. set_labels works the same way.
  std::optional<std::vector<std::string>> set_assignees;
  std::vector<std::string> add_label;
  std::vector<std::string> remove_label;
  std::optional<std::vector<std::string>> set_labels;
  bool clear_labels = false;
};
// Written by hand because the two set_ lists need take_optional_list; the other fields use plain
// take. Each id string repeats the field's name, so a new field needs a line here as well as in
// the struct.
inline void extract_args(Matches& m, EditArgs& out) {
  take(m, "number", out.number);
  take(m, "title", out.title);
  take(m, "body", out.body);
  take(m, "priority", out.priority);
  take(m, "start_date", out.start_date);
  take(m, "end_date", out.end_date);
  take(m, "invisible", out.invisible);
  take(m, "no_invisible", out.no_invisible);
  take(m, "add_assignee", out.add_assignee);
  take(m, "remove_assignee", out.remove_assignee);
  detail::take_optional_list(m, "set_assignees", out.set_assignees);
  take(m, "add_label", out.add_label);
  take(m, "remove_label", out.remove_label);
  detail::take_optional_list(m, "set_labels", out.set_labels);
  take(m, "clear_labels", out.clear_labels);
}

struct CloseArgs {
  // Holds several issues, already as integers, whereas ViewArgs and EditArgs keep one number as
  // text.
  std::vector<int64_t> numbers;
  CloseReason reason = CloseReason::Completed;
  std::optional<std::string> comment;
};
QUARN_ARGS(CloseArgs, numbers, reason, comment)

struct ReopenArgs {
  std::vector<int64_t> numbers;
  std::optional<std::string> comment;
};
QUARN_ARGS(ReopenArgs, numbers, comment)

struct StatusArgs {};
QUARN_ARGS_EMPTY(StatusArgs)

struct MineArgs {
  bool global = false;
  std::string state;
  std::optional<std::string> filter;
  uint32_t limit = 30;
  std::optional<std::string> created_after;
  std::optional<std::string> created_before;
};
QUARN_ARGS(MineArgs, global, state, filter, limit, created_after, created_before)

struct CommentArgs {
  std::string number;
  // Optional, so a given value of 0 stays distinct from no value; the same holds for id.
  std::optional<int64_t> view;
  std::optional<std::string> body;
  std::optional<std::string> body_file;
  bool edit_last = false;
  std::optional<int64_t> id;
  bool work_mode = false;
  std::vector<std::string> attach;
};
QUARN_ARGS(CommentArgs, number, view, body, body_file, edit_last, id, work_mode, attach)

struct ExistArgs {
  std::string number;
};
QUARN_ARGS(ExistArgs, number)

struct DownloadArgs {
  bool all = false;
  // May be absent, so code that reads it has to check first.
  std::optional<std::string> number;
};
QUARN_ARGS(DownloadArgs, all, number)

struct ActivityArgs {
  std::string number;
  uint32_t limit = 30;
};
QUARN_ARGS(ActivityArgs, number, limit)

namespace properties {

struct GetArgs {
  std::string number;
};
QUARN_ARGS(GetArgs, number)

struct SetArgs {
  std::string number;
  std::vector<std::string> property;
};
QUARN_ARGS(SetArgs, number, property)

struct ListArgs {
  bool invisible = false;
};
QUARN_ARGS(ListArgs, invisible)

struct PropertiesCommand {
  // The words follow the order of the alternatives, for example index 1 is SetArgs and "set". Keep
  // the two lists in step when adding or moving one.
  std::variant<GetArgs, SetArgs, ListArgs> cmd;
  static constexpr std::array<std::string_view, 3> words{"get", "set", "list"};
};

}  // namespace properties
using properties::PropertiesCommand;

struct PropertiesArgs {
  PropertiesCommand command;
};
// The same matches are passed on to extract the nested command, so this wrapper adds no options of
// its own.
inline void extract_args(Matches& m, PropertiesArgs& out) { out.command = extract<PropertiesCommand>(m); }

namespace assignees {

// Within this namespace the name hides the outer issue ListArgs, so the variant below holds this
// struct.
struct ListArgs {
  std::string number;
};
QUARN_ARGS(ListArgs, number)

struct AddArgs {
  std::string number;
  std::vector<std::string> usernames;
};
QUARN_ARGS(AddArgs, number, usernames)

struct RemoveArgs {
  std::string number;
  std::vector<std::string> usernames;
};
QUARN_ARGS(RemoveArgs, number, usernames)

struct SetArgs {
  std::string number;
  std::vector<std::string> usernames;
};
QUARN_ARGS(SetArgs, number, usernames)

struct CheckArgs {
  std::string number;
  std::string username;
};
QUARN_ARGS(CheckArgs, number, username)

struct AssigneesCommand {
  std::variant<ListArgs, AddArgs, RemoveArgs, SetArgs, CheckArgs> cmd;
  static constexpr std::array<std::string_view, 5> words{"list", "add", "remove", "set", "check"};
};

}  // namespace assignees
using assignees::AssigneesCommand;

struct IssueCommand {
  // Alternatives and words run in parallel over 14 entries: index 0 is ListArgs and "list", index
  // 12 is PropertiesArgs and "properties". The properties group sits in a wrapper struct, while
  // AssigneesCommand is an alternative itself.
  std::variant<ListArgs, CreateArgs, ViewArgs, EditArgs, CloseArgs, ReopenArgs, StatusArgs, MineArgs, CommentArgs,
               ExistArgs, DownloadArgs, ActivityArgs, PropertiesArgs, AssigneesCommand>
      cmd;
  static constexpr std::array<std::string_view, 14> words{"list",    "create", "view",     "edit",       "close",
                                                          "reopen",  "status", "mine",     "comment",    "exist",
                                                          "download", "activity", "properties", "assignees"};
};

IssueCommand extract_issue_command(Matches& m);

}  // namespace quarn::cli::issue
