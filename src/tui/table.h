#pragma once
// Tables fitted to the terminal width. Cells are measured by display width
// (CJK and emoji two columns, colour sequences none) and cut with "...".
//
//   tui::Table t({tui::table_column("ID", 8), tui::table_column_flex("TITLE", 20)});
//   tui::table_add_row(t, {"1", tui::Cell(status, tui::colorize_status)});
//   out.styled(tui::table_render(t, tui::terminal_width(), out.is_terminal()));
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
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

// The program's own colour for a cell (tui::paint_red, tui::colorize_status,
// ...). It is given the text as shown, after the text is made safe and fitted
// to its column: text from outside then never colours a table, and a cut
// never lands inside a sequence.
using Painter = std::string (*)(std::string_view);

struct Cell {
  Cell() = default;
  Cell(std::string text) : text(std::move(text)) {}
  Cell(const char* text) : text(text) {}
  Cell(std::string text, Painter paint) : text(std::move(text)), paint(paint) {}

  std::string text;
  Painter paint = nullptr;
};

// A row's cells; a list of plain texts converts. The constructors, the
// table's and its members' copies are out of line, made once in table.cpp
// rather than in each of the hundred files that build a table.
struct Row {
  Row(std::initializer_list<Cell> list);
  Row(std::vector<Cell> list);
  Row(std::vector<std::string> texts);
  Row(const Row&);
  Row(Row&&) noexcept;
  ~Row();

  std::vector<Cell> cells;
};

class Table {
 public:
  explicit Table(std::vector<Column> columns);
  Table(const Table&);
  Table(Table&&) noexcept;
  Table& operator=(const Table&);
  Table& operator=(Table&&) noexcept;
  ~Table();

  const std::vector<Column>& columns() const { return columns_; }
  const std::vector<std::vector<Cell>>& rows() const { return rows_; }
  bool empty() const { return rows_.empty(); }

 private:
  friend void table_add_row(Table& table, Row row);

  std::vector<Column> columns_;
  std::vector<std::vector<Cell>> rows_;
};

// Appends a row. It may hold fewer cells than columns (the rest print empty)
// or more (the extra cells are never printed).
void table_add_row(Table& table, Row row);

// The final column widths for a terminal `width` columns wide: fixed columns
// at their width, flexible ones at their content width (at least their
// minimum), shrunk proportionally and then from the left when too wide.
// `terminal` as for table_render.
std::vector<std::size_t> table_fit_widths(const Table& table, std::size_t width, bool terminal = false);

// The printed text: a header line and one line per row, cells padded or cut to
// their column, joined with two blanks, every line ending in "\n"; painted
// cells get their colour round what is shown. For a terminal every cell is
// made util::terminal_line first and measured as that, so a row is one line
// that fits; elsewhere cells are kept exact. The result holds the program's
// colours: write it with Output::styled.
std::string table_render(const Table& table, std::size_t width, bool terminal = false);

using util::display_width;
using util::fit_cell;

}  // namespace quarn::tui
