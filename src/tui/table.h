#pragma once
// Tables fitted to the terminal width. Cells are measured by display width
// (CJK and emoji two columns, colour sequences none) and cut with "...".
//
//   tui::Table t({tui::table_column("ID", 8), tui::table_column_flex("TITLE", 20)});
//   t.add_row({"1", "first"});
//   out.print(tui::table_render(t, tui::terminal_width()));
#include <cstddef>
#include <string>
#include <vector>

#include "util/text.h"

namespace quarn::tui {

struct Column {
  std::string header;
  std::size_t width = 0;  // exact width when fixed, minimum width when flexible
  bool flexible = false;
};

Column table_column(std::string header, std::size_t width);
Column table_column_flex(std::string header, std::size_t min_width);

class Table {
 public:
  explicit Table(std::vector<Column> columns) : columns_(std::move(columns)) {}

  // A row may hold fewer cells than columns (the rest print empty) or more
  // (the extra cells are never printed).
  void add_row(std::vector<std::string> row) { rows_.push_back(std::move(row)); }

  const std::vector<Column>& columns() const { return columns_; }
  const std::vector<std::vector<std::string>>& rows() const { return rows_; }
  bool empty() const { return rows_.empty(); }

 private:
  std::vector<Column> columns_;
  std::vector<std::vector<std::string>> rows_;
};

void table_add_row(Table& table, std::vector<std::string> row);

// The final column widths for a terminal `width` columns wide: fixed columns
// at their width, flexible ones at their content width (at least their
// minimum), shrunk proportionally and then from the left when too wide.
std::vector<std::size_t> table_fit_widths(const Table& table, std::size_t width);

// The printed text: a header line and one line per row, cells padded or cut to
// their column, joined with two blanks, every line ending in "\n".
std::string table_render(const Table& table, std::size_t width);

using util::display_width;
using util::fit_cell;

}  // namespace quarn::tui
