#pragma once
// What command handlers share: list output (JSON through --jq, or a fitted
// table with its notes), page walks, confirmation and file/stdin input.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/client/paging.h"
#include "core/context.h"
#include "core/output.h"
#include "json/record.h"
#include "tui/table.h"

namespace quarn::cli {

using core::Context;

// The table fitted to the terminal, on standard output.
void print_table(const Context& ctx, const tui::Table& table);

// How a list prints in table mode.
template <class R>
struct ListView {
  std::vector<tui::Column> columns;
  std::function<std::vector<std::string>(const R&)> row;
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
    core::print_json(ctx, json::to_value(items));
    return;
  }
  if (items.empty()) {
    if (!view.empty_note.empty()) ctx.err().print(view.empty_note);
    return;
  }
  tui::Table table(view.columns);
  for (const auto& item : items) table.add_row(view.row(item));
  print_table(ctx, table);
  if (view.summary) ctx.err().print(view.summary(items.size()));
}

// Up to `limit` items (0 or less: none) from fetch(page, page_size), page 1
// first, pages of min(limit, 100); stops at a short page, at the limit, or
// when a page repeats the one before it.
template <class Fetch>
auto collect_pages(std::int64_t limit, Fetch&& fetch)
    -> std::decay_t<decltype(fetch(std::int64_t{1}, std::int64_t{1}))> {
  using List = std::decay_t<decltype(fetch(std::int64_t{1}, std::int64_t{1}))>;
  List all;
  if (limit <= 0) return all;
  const std::int64_t size = limit < api::kPageSize ? limit : api::kPageSize;
  std::optional<std::string> previous;
  for (std::int64_t page = 1; static_cast<std::int64_t>(all.size()) < limit; ++page) {
    List items = fetch(page, size);
    const std::size_t n = items.size();
    if (n > 0) {
      std::string key = json::encode_compact(items);
      if (previous && *previous == key) break;
      previous = std::move(key);
    }
    for (auto& it : items) {
      if (static_cast<std::int64_t>(all.size()) >= limit) break;
      all.push_back(std::move(it));
    }
    if (n < static_cast<std::size_t>(size)) break;
  }
  return all;
}

// The yes/no question of a destructive command; "已取消" on standard error
// when the answer is not yes (the command then ends successfully).
inline bool confirm(const Context& ctx, std::string_view prompt, bool yes) {
  return core::confirm_or_cancel(ctx, prompt, yes);
}

enum class InputKind { Text, Bytes };

// The contents of `path`, or of standard input when there is no path or it
// is "-". Text must be UTF-8. A file that cannot be read is the error
// "读取 {path} 失败" caused by the operating system's text (or "stream did not
// contain valid UTF-8"); standard input fails with that cause alone.
std::string read_input(const Context& ctx, const std::optional<std::filesystem::path>& path,
                       InputKind kind = InputKind::Text);

}  // namespace quarn::cli
