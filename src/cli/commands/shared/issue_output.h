#pragma once
// Text and output helpers of the issue commands (and the pull-request
// commands where their output matches): status sections, display names,
// one-line summaries, activity payload readers, label-name walks, relative
// times and the text block that attachments are appended as.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/issues.h"
#include "api/records/users.h"
#include "core/context.h"
#include "core/output.h"
#include "json/value.h"

namespace quarn::cli::shared {

// "刚刚", "约 2 小时前", ... ("-" for none or an empty text).
using core::format_relative_time;

// The priority text ("-" when absent) painted by its level: P0/-2P red bold,
// P1/-1P yellow, P2 cyan, P3 dark grey, anything else plain.
std::string paint_priority(const std::optional<std::string>& priority);

// The bold title, then one line per issue ("#N" green in 7 characters, the
// title cut to 40 characters with "…", the painted priority in 4 columns and
// the dark grey relative time of `updated_at`), or the grey "There are no
// issues" line; on standard output.
void print_issue_status_section(const core::Context& ctx, std::string_view title,
                                const std::vector<api::Issue>& issues);
// The section's text, as print_issue_status_section writes it (with the
// program's colours: written with Output::styled). For a terminal the fields
// are made one safe line each first.
std::string issue_status_section_text(std::string_view title, const std::vector<api::Issue>& issues,
                                      bool terminal = false);

// "{nickname} ({username})", or the username alone when the nickname is
// absent, empty or the username itself. Issue form: "" for an absent username
// (or user); pull-request form: "-".
std::string issue_user_display_name(const api::UserInfo& user);
std::string issue_user_display_name(const std::optional<api::UserInfo>& user);
std::string user_display_name(const api::UserInfo& user);
std::string user_display_name(const std::optional<api::UserInfo>& user);

// The first non-blank line of `text`, trimmed; cut to `max_chars` characters
// and followed by "…" when longer or when the text has several lines; "-" when
// every line is blank.
std::string one_line_summary(std::string_view text, std::size_t max_chars);
// one_line_summary(compact JSON of the value, its objects' keys in sorted
// byte order as every held value is written, 120).
std::string json_one_line_summary(const json::Value& value);

// `s` followed by blanks up to `width` characters (code points, whatever
// their width on screen); unchanged when it has as many or more.
std::string pad_chars(std::string_view s, std::size_t width);

// The platform's empty time: the text starts with "0001-01-01".
bool is_zero_date(std::string_view text);

// The member `key` of an object when it is a string; none otherwise.
std::optional<std::string> json_str_member(const json::Value& value, std::string_view key);
// The `username` strings of the elements of the array member `key`, in order,
// skipping elements without a string `username`; empty in every other case.
std::vector<std::string> json_usernames(const json::Value& value, std::string_view key);

// Walks that pick names out of lists: the present, non-empty label names; the
// present label-info names (empty ones included); the string `username`
// members of JSON values. Each returns the next item at or after `pos` and
// moves `pos` past it, or none at the end.
std::optional<std::string> next_nonempty_label_name(const std::vector<api::Label>& labels, std::size_t& pos);
std::optional<std::string> next_nonempty_label_name(const std::vector<api::LabelInfo>& labels, std::size_t& pos);
std::optional<std::string> next_label_info_name(const std::vector<api::LabelInfo>& labels, std::size_t& pos);
std::optional<std::string> next_username_in_json(const std::vector<json::Value>& values, std::size_t& pos);

// Every item of those walks, in order.
std::vector<std::string> nonempty_label_names(const std::vector<api::Label>& labels);
std::vector<std::string> nonempty_label_names(const std::vector<api::LabelInfo>& labels);
std::vector<std::string> label_info_names(const std::vector<api::LabelInfo>& labels);

// The labels cell of the issue, mine and pull-request tables: "-" for an
// absent list, the non-empty names joined by ", ", or "-" when there are none.
std::string labels_cell(const std::optional<std::vector<api::Label>>& labels);

// True when the comment's author has a username equal to `username`.
template <class Comment>
bool comment_by_user(std::string_view username, const Comment& comment) {
  return comment.author && comment.author->username && *comment.author->username == username;
}

// The state icon of a status check: ✓ ✗ ⊝ ▶ or ·.
std::string_view status_icon(std::string_view state);

// The status checks of a record as text ("状态", one line per group, one per
// check and task), each line behind `indent`; empty when there is nothing to
// show, else preceded by a line break when `blank_line` is set. The states are
// painted (write it with Output::styled); for a terminal the parts from the
// server are made one safe line each first.
std::string status_checks_text(const std::optional<api::StatusMap>& statuses, std::string_view indent, bool blank_line,
                               bool terminal = false);
// That text on standard output; nothing at all when it is empty.
void print_status_checks(const core::Context& ctx, const std::optional<api::StatusMap>& statuses,
                         std::string_view indent, bool blank_line);

// `text` with `block` appended after a blank line: unchanged for an empty
// block; the block alone when the text is blank; else the text without its
// trailing white space, "\n\n" and the block.
std::string append_text_block(std::string_view text, std::string_view block);

}  // namespace quarn::cli::shared
