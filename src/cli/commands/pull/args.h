/*
 * Holds the arguments of the pull request subcommands as plain structs and gathers them in one
 * variant, PullCommand. The QUARN_ARGS line after a struct names its fields; EditArgs and
 * ReviewArgs have a hand-written extract_args instead, because not all of their fields map
 * directly to a match. Assignees and labels are nested groups with a variant of their own. Beside
 * each variant stands an array of command words in the same order as the alternatives, so a
 * position means the same command in both.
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

namespace quarn::cli::pull {

using PullStateFilter = StateFilter;
using ::quarn::cli::MergeStyle;

// The text the platform expects for a merge style.
inline std::string_view merge_style_name(MergeStyle s) { return value_enum_word(s); }

// The optional filters tell "not given" from an empty text. State has no such absent case: without
// a choice it is Open.
struct ListArgs {
  StateFilter state = StateFilter::Open;
  std::optional<std::string> author;
  std::optional<std::string> reviewer;
  std::optional<std::string> label;
  std::optional<std::string> base_ref;
  std::optional<std::string> sort;
  uint32_t limit = 30;
};
// The fields are listed by hand, so a field added to the struct has to be added here as well.
QUARN_ARGS(ListArgs, state, author, reviewer, label, base_ref, sort, limit)

struct StatusArgs {};
QUARN_ARGS_EMPTY(StatusArgs)

struct CreateArgs {
  std::optional<std::string> base_branch;
  std::optional<std::string> head_branch;
  std::optional<std::string> remote_repo;
  std::optional<std::string> title;
  std::optional<std::string> body;
};
QUARN_ARGS(CreateArgs, base_branch, head_branch, remote_repo, title, body)

struct ViewArgs {
  std::string number;
  bool web = false;
  bool comments = false;
  bool reviews = false;
};
QUARN_ARGS(ViewArgs, number, web, comments, reviews)

struct EditArgs {
  // The number stays text at this stage; nothing here checks that it is numeric.
  std::string number;
  std::optional<std::string> title;
  std::optional<std::string> body;
  std::vector<std::string> add_reviewer;
  std::vector<std::string> remove_reviewer;
  std::vector<std::string> add_assignee;
  std::vector<std::string> remove_assignee;
  std::vector<std::string> add_label;
  std::vector<std::string> remove_label;
  std::optional<std::vector<std::string>> set_labels;  // absent unless --set-labels appeared
  bool clear_labels = false;
};
// Written by hand because of set_labels: a plain vector could not tell an option that was left out
// from one given with no labels.
inline void extract_args(Matches& m, EditArgs& out) {
  take(m, "number", out.number);
  take(m, "title", out.title);
  take(m, "body", out.body);
  take(m, "add_reviewer", out.add_reviewer);
  take(m, "remove_reviewer", out.remove_reviewer);
  take(m, "add_assignee", out.add_assignee);
  take(m, "remove_assignee", out.remove_assignee);
  take(m, "add_label", out.add_label);
  take(m, "remove_label", out.remove_label);
  // Cleared first, so an object that is used again does not keep labels from an earlier
  // extraction.
  out.set_labels.reset();
  // An occurrence or a stored value counts as present. One occurrence without values therefore
  // gives an engaged, empty list, while no occurrence and no values leave it unset.
  if (auto* e = m.find("set_labels"); e && (e->occurrences > 0 || !e->values.empty())) {
    std::vector<std::string> v;
    take(m, "set_labels", v);
    out.set_labels = std::move(v);
  }
  take(m, "clear_labels", out.clear_labels);
}

// Title and message are plain strings, so a text left out and an empty text look alike to the
// reader of this struct.
struct MergeArgs {
  std::string number;
  std::string commit_title;
  std::string commit_message;
  MergeStyle merge_style = MergeStyle::Merge;
  bool force = false;
};
QUARN_ARGS(MergeArgs, number, commit_title, commit_message, merge_style, force)

struct CloseArgs {
  std::vector<std::string> numbers;
  std::optional<std::string> comment;
};
QUARN_ARGS(CloseArgs, numbers, comment)

struct ReopenArgs {
  std::vector<std::string> numbers;
  std::optional<std::string> comment;
};
QUARN_ARGS(ReopenArgs, numbers, comment)

struct CommentArgs {
  std::string number;
  // Holds the id of the comment to show; unset means that no view was asked for.
  std::optional<int64_t> view;
  std::optional<std::string> body;
  std::optional<std::string> body_file;
  bool edit_last = false;
  bool work_mode = false;
};
QUARN_ARGS(CommentArgs, number, view, body, body_file, edit_last, work_mode)

struct WorkModeArgs {
  bool enabled = false;
};

struct ReviewArgs {
  std::string number;
  bool approve = false;
  bool request_changes = false;
  bool comment = false;
  std::optional<int64_t> reply_to;
  std::optional<std::string> body;
  std::optional<std::string> body_file;
  WorkModeArgs work_mode;
};
// Written by hand because the flag lives one level down: the `work_mode` match is stored in
// work_mode.enabled.
inline void extract_args(Matches& m, ReviewArgs& out) {
  take(m, "number", out.number);
  take(m, "approve", out.approve);
  take(m, "request_changes", out.request_changes);
  take(m, "comment", out.comment);
  take(m, "reply_to", out.reply_to);
  take(m, "body", out.body);
  take(m, "body_file", out.body_file);
  take(m, "work_mode", out.work_mode.enabled);
}

struct CommitsArgs {
  std::string number;
  uint32_t limit = 30;
};
QUARN_ARGS(CommitsArgs, number, limit)

struct FilesArgs {
  std::string number;
};
QUARN_ARGS(FilesArgs, number)

struct ChecksArgs {
  std::string number;
};
QUARN_ARGS(ChecksArgs, number)

struct CheckoutArgs {
  std::string number;
  std::optional<std::string> branch;
  bool force = false;
};
QUARN_ARGS(CheckoutArgs, number, branch, force)

namespace assignees {

// Hides the outer ListArgs inside this namespace. The variant below therefore holds this one, with
// just a number, while PullCommand holds the outer one with its filters.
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

struct CheckArgs {
  std::string number;
  std::string username;
};
QUARN_ARGS(CheckArgs, number, username)

struct AssigneesCommand {
  // Alternatives and words share their order: index 2 is RemoveArgs and "remove". Reordering one
  // means reordering the other.
  std::variant<ListArgs, AddArgs, RemoveArgs, CheckArgs> cmd;
  static constexpr std::array<std::string_view, 4> words{"list", "add", "remove", "check"};
};

}  // namespace assignees
using assignees::AssigneesCommand;

namespace labels {

// Another ListArgs in a namespace of its own, distinct from both the pull list and the assignees
// list.
struct ListArgs {
  std::string number;
};
QUARN_ARGS(ListArgs, number)

struct AddArgs {
  std::string number;
  std::vector<std::string> labels;
};
QUARN_ARGS(AddArgs, number, labels)

struct RemoveArgs {
  std::string number;
  std::vector<std::string> labels;
};
QUARN_ARGS(RemoveArgs, number, labels)

struct SetArgs {
  // Has the same fields as AddArgs and RemoveArgs. The separate types make the chosen action
  // readable from the variant alone.
  std::string number;
  std::vector<std::string> labels;
};
QUARN_ARGS(SetArgs, number, labels)

struct ClearArgs {
  std::string number;
  bool yes = false;
};
QUARN_ARGS(ClearArgs, number, yes)

struct LabelsCommand {
  // Same pairing by position as for assignees: index 3 is SetArgs and "set".
  std::variant<ListArgs, AddArgs, RemoveArgs, SetArgs, ClearArgs> cmd;
  static constexpr std::array<std::string_view, 5> words{"list", "add", "remove", "set", "clear"};
};

}  // namespace labels
using labels::LabelsCommand;

// Limit and page start at usable values, 50 items from page 1, whereas a review_id of 0 is just a
// placeholder until one is extracted.
struct ReviewCommentsArgs {
  std::string number;
  int64_t review_id = 0;
  int64_t limit = 50;
  int64_t page = 1;
};
QUARN_ARGS(ReviewCommentsArgs, number, review_id, limit, page)

struct PullCommand {
  // A default-constructed PullCommand holds ListArgs, the first alternative, so that state does
  // not prove that a list was asked for.
  std::variant<ListArgs, StatusArgs, CreateArgs, ViewArgs, EditArgs, MergeArgs, CloseArgs, ReopenArgs, CommentArgs,
               ReviewArgs, CommitsArgs, FilesArgs, ChecksArgs, CheckoutArgs, AssigneesCommand, LabelsCommand,
               ReviewCommentsArgs>
      cmd;
  // Seventeen words for seventeen alternatives, matched by index: 2 is "create" and CreateArgs, 16
  // is "review-comments" and ReviewCommentsArgs. A new command goes to the same place in both, and
  // the array size grows with it.
  static constexpr std::array<std::string_view, 17> words{
      "list",    "status",  "create", "view",   "edit",     "merge",     "close",  "reopen",          "comment",
      "review",  "commits", "files",  "checks", "checkout", "assignees", "labels", "review-comments"};
};

PullCommand extract_pr_command(Matches& m);

}  // namespace quarn::cli::pull
