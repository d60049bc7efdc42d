#pragma once
// What command handlers share: list output (JSON through --jq, or a fitted
// table with its notes), confirmation and file/stdin input.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/client/pagination.h"
#include "core/context.h"
#include "core/output.h"
#include "json/record.h"
#include "tui/table.h"
#include "util/error.h"

namespace quarn::cli {

using core::Context;

// The table fitted to the terminal, on standard output. On a terminal each
// cell is made one safe line before it is measured; painted cells
// (tui::Cell with a painter) keep the program's colour.
void print_table(const Context& ctx, const tui::Table& table);

// How a list prints in table mode.
template <class R>
struct ListView {
  std::vector<tui::Column> columns;
  // Plain texts (std::vector<std::string>) or tui::Cell values.
  std::function<tui::Row(const R&)> row;
  // Standard error when the list is empty (table mode); nothing when empty.
  std::string empty_note;
  // Standard error after the table, given the number of rows; none when unset.
  std::function<std::string(std::size_t)> summary;
};

// JSON mode: the list as a JSON array through --jq (an empty list is "[]").
// Table mode: the empty note, or the table and the summary line.
template <class R>
void print_list(const Context& ctx, const std::vector<R>& items, const ListView<R>& view) {
  if (ctx.json()) {
    core::print_json(ctx, items);
    return;
  }
  if (items.empty()) {
    if (!view.empty_note.empty()) ctx.err().print(view.empty_note);
    return;
  }
  tui::Table table(view.columns);
  for (const auto& item : items) tui::table_add_row(table, view.row(item));
  print_table(ctx, table);
  if (view.summary) ctx.err().print(view.summary(items.size()));
}

// The yes/no question of a destructive command; "已取消" on standard error
// when the answer is not yes (the command then ends successfully).
inline bool confirm(const Context& ctx, std::string_view prompt, bool yes) {
  return core::confirm_or_cancel(ctx, prompt, yes);
}

enum class InputKind { Text, Bytes };

// The most a command takes from a file or standard input the user names: far
// above real use, so that /dev/zero or a runaway pipe ends with a clear error
// long before memory runs out.
// A token, an alias or a file of aliases: kilobytes (the configuration they
// land in holds 1 MiB).
inline constexpr std::size_t kTokenInputMax = std::size_t{1} << 20;
// Bodies, release notes, keys, view configurations: megabytes at most.
inline constexpr std::size_t kTextInputMax = std::size_t{64} << 20;
// Request bodies of `api --input`: at or above the largest body the client
// builds itself (a 64 MiB text, escaped into JSON).
inline constexpr std::size_t kRequestInputMax = std::size_t{256} << 20;

// The contents of `path`, or of standard input when there is no path or it
// is "-", at most `max_bytes`. Text must be UTF-8. A file that cannot be read
// is the error "读取 {path} 失败" caused by the operating system's text (or
// "stream did not contain valid UTF-8", or "文件 {path} 超过 N 字节");
// standard input fails with that cause alone ("标准输入超过 N 字节").
std::string read_input(const Context& ctx, const std::optional<std::filesystem::path>& path,
                       InputKind kind = InputKind::Text, std::size_t max_bytes = kTextInputMax);

// The file at `path` as read_input reads it ("-" is a file of that name).
std::string read_input_file(const std::filesystem::path& path, InputKind kind, std::size_t max_bytes);

// `message` over the I/O error beneath a failed read or write (the innermost
// cause of `e`), for a command whose own message names the file: the
// reader's or writer's message, which names it too, is left out.
Error with_io_cause(std::string message, const Error& e);

}  // namespace quarn::cli
