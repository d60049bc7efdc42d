/*
 * Lays a table out as text lines of padded columns. Measuring comes first and yields one set of
 * widths, which the fitting step turns into final column widths and the rendering step uses to pad
 * or cut. For a terminal, the one-line texts made while measuring are kept and drawn, so the
 * widths and the drawn text cannot disagree. Cutting comes before painting and padding after it,
 * so colour sequences never count towards a column.
 */
#include "tui/table.h"

#include <cstdint>
#include <cstdio>
#include <limits>

#include "tui/terminal.h"
#include "util/io.h"

namespace quarn::tui {
namespace {

// Measures every header and cell once; the widths are reused when rendering.
struct Measured {
  // The widest header or cell in the column; only flexible columns use it when fitting.
  std::vector<std::size_t> content;       // per column
  std::vector<std::size_t> header_width;  // per column
  std::vector<std::size_t> cell_width;    // row-major, n per row (0 for missing cells)
  // On a terminal, the one-line form of each header and then each cell (row-major,
  // n per row): what is measured is what is drawn.
  std::vector<std::string> shown;
};

Measured measure(const Table& table, bool terminal) {
  const auto& cols = table.columns();
  const std::size_t n = cols.size();
  Measured m;
  m.content.resize(n);
  m.header_width.resize(n);
  // Headers fill the first n slots, and cell i of row r sits at (r + 1) * n + i. Left empty when
  // not for a terminal, which render reads as its signal.
  if (terminal) m.shown.resize((table.rows().size() + 1) * n);
  for (std::size_t i = 0; i < n; ++i) {
    if (terminal) m.shown[i] = util::terminal_line(cols[i].header);
    m.content[i] = m.header_width[i] = display_width(terminal ? m.shown[i] : cols[i].header);
  }
  m.cell_width.assign(table.rows().size() * n, 0);
  std::size_t r = 0;
  for (const auto& row : table.rows()) {
    // Cells beyond the last column are not measured, so they cannot widen anything or write past
    // the row's slots.
    const std::size_t k = row.size() < n ? row.size() : n;
    for (std::size_t i = 0; i < k; ++i) {
      const std::string* text = &row[i].text;
      if (terminal) {
        std::string& shown = m.shown[(r + 1) * n + i];
        shown = util::terminal_line(*text);
        text = &shown;
      }
      std::size_t w = display_width(*text);
      m.cell_width[r * n + i] = w;
      if (w > m.content[i]) m.content[i] = w;
    }
    ++r;
  }
  return m;
}

// Example: a fixed column of 8 and flexible ones wanting 60 (minimum 20) and 40 (minimum 10) total
// 112 with gaps. At width 80 the overflow is 32, the proportional cuts are 19 and 12, and the 1
// left over comes off the first, giving 8, 40 and 28.
std::vector<std::size_t> fit(const Table& table, const Measured& m, std::size_t width) {
  const auto& cols = table.columns();
  const std::size_t n = cols.size();
  std::vector<std::size_t> wanted(n);
  bool any_flex = false;
  // Two blanks go between neighbouring columns; the test for no columns keeps the unsigned n - 1
  // from wrapping.
  std::size_t total = n > 0 ? 2 * (n - 1) : 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (cols[i].flexible) {
      wanted[i] = m.content[i] > cols[i].width ? m.content[i] : cols[i].width;
      any_flex = true;
    } else {
      wanted[i] = cols[i].width;
    }
    total += wanted[i];
  }
  // Fixed columns never shrink, so a table without flexible ones is returned too wide as it is.
  if (total <= width || !any_flex) return wanted;

  const std::uint64_t overflow = total - width;
  std::uint64_t flex_sum = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (cols[i].flexible) flex_sum += wanted[i];
  std::uint64_t remaining = overflow;
  for (std::size_t i = 0; i < n; ++i) {
    if (!cols[i].flexible) continue;
    // Cannot wrap below zero, because wanted starts at no less than the minimum.
    std::uint64_t room = wanted[i] - cols[i].width;
    std::uint64_t share = 0;
    if (flex_sum != 0) {
      std::uint64_t product;
      // A product past 64 bits is held at the maximum; the cut is still limited by room below.
      if (__builtin_mul_overflow(overflow, static_cast<std::uint64_t>(wanted[i]), &product))
        product = std::numeric_limits<std::uint64_t>::max();
      share = product / flex_sum;
    }
    std::uint64_t cut = room < share ? room : share;
    wanted[i] -= cut;
    remaining = remaining > cut ? remaining - cut : 0;
  }
  // Takes what rounding down and columns stopped at their minimum left over, from the left. If
  // every flexible column reaches its minimum first, the line stays wider than asked.
  for (std::size_t i = 0; i < n && remaining > 0; ++i) {
    if (!cols[i].flexible) continue;
    std::uint64_t room = wanted[i] - cols[i].width;
    std::uint64_t cut = room < remaining ? room : remaining;
    wanted[i] -= cut;
    remaining -= cut;
  }
  return wanted;
}

void put_cell(std::string& out, const std::string& text, std::size_t measured, std::size_t width, Painter paint) {
  std::string cut;
  const std::string* shown = &text;
  std::size_t pad = 0;
  if (measured <= width) {
    pad = width - measured;
  } else {
    cut = util::truncate_to_width(text, width);
    shown = &cut;
  }
  // The painter sees only the text as shown; the padding is added afterwards and stays uncoloured.
  if (paint) out += paint(*shown);
  else out += *shown;
  out.append(pad, ' ');
}

std::string render(const Table& table, const Measured& m, const std::vector<std::size_t>& widths) {
  const auto& cols = table.columns();
  const std::size_t n = cols.size();
  const bool terminal = !m.shown.empty();
  std::size_t line = n > 0 ? 2 * (n - 1) : 0;
  for (auto w : widths) line += w;
  std::string out;
  out.reserve((table.rows().size() + 1) * (line + 8));
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out += "  ";
    put_cell(out, terminal ? m.shown[i] : cols[i].header, m.header_width[i], widths[i], nullptr);
  }
  out += '\n';
  static const Cell kEmpty;
  std::size_t r = 0;
  for (const auto& row : table.rows()) {
    for (std::size_t i = 0; i < n; ++i) {
      if (i) out += "  ";
      // A missing cell has a measured width of 0 and no painter, so it becomes blanks across the
      // whole column and later columns stay aligned.
      const Cell& cell = i < row.size() ? row[i] : kEmpty;
      const std::string& text = terminal && i < row.size() ? m.shown[(r + 1) * n + i] : cell.text;
      put_cell(out, text, m.cell_width[r * n + i], widths[i], cell.paint);
    }
    out += '\n';
    ++r;
  }
  return out;
}

}  // namespace

Column table_column(std::string header, std::size_t width) { return Column{std::move(header), width, false}; }

Column table_column_flex(std::string header, std::size_t min_width) {
  return Column{std::move(header), min_width, true};
}

Row::Row(std::initializer_list<Cell> list) : cells(list) {}
Row::Row(std::vector<Cell> list) : cells(std::move(list)) {}
Row::Row(const Row&) = default;
Row::Row(Row&&) noexcept = default;
Row::~Row() = default;

Table::Table(std::vector<Column> columns) : columns_(std::move(columns)) {}
Table::Table(const Table&) = default;
Table::Table(Table&&) noexcept = default;
Table& Table::operator=(const Table&) = default;
Table& Table::operator=(Table&&) noexcept = default;
Table::~Table() = default;

Row::Row(std::vector<std::string> texts) {
  cells.reserve(texts.size());
  for (auto& t : texts) cells.emplace_back(std::move(t));
}

void table_add_row(Table& table, Row row) { table.rows_.push_back(std::move(row.cells)); }

std::vector<std::size_t> table_fit_widths(const Table& table, std::size_t width, bool terminal) {
  return fit(table, measure(table, terminal), width);
}

// One measurement serves both the fitting and the drawing.
std::string table_render(const Table& table, std::size_t width, bool terminal) {
  Measured m = measure(table, terminal);
  return render(table, m, fit(table, m, width));
}

}  // namespace quarn::tui
