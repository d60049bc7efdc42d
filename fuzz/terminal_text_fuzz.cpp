// Fuzzes text from outside on its way to a terminal: whatever the bytes, the
// safe forms let no control through and are stable, the fitters never give
// more columns than asked, and a table made for a terminal has one line per
// record, only the program's colours raw, and draws the server's escapes as
// their visible form alone. The same property the unit suite checks over
// generated texts, here over any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "support/hostile_text.h"
#include "support/own_styles.h"
#include "tui/style.h"
#include "tui/table.h"
#include "util/io.h"
#include "util/text.h"

namespace {

using namespace quarn;

void check(bool ok) {
  if (!ok) std::abort();
}

tui::Table table_of(const std::vector<std::string>& texts, bool spelled) {
  tui::Table t({tui::table_column("A", 4), tui::table_column_flex("B", 3), tui::table_column_flex("C", 1)});
  const tui::Painter painters[] = {nullptr, tui::colorize_status, tui::paint_red};
  for (std::size_t i = 0; i < texts.size(); i += 3) {
    std::vector<tui::Cell> row;
    for (std::size_t k = i; k < texts.size() && k < i + 3; ++k)
      row.emplace_back(spelled ? test::escapes_spelled_out(texts[k]) : texts[k], painters[k % 3]);
    tui::table_add_row(t, std::move(row));
  }
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> own = test::own_style_sequences();
  if (size == 0) return 0;
  const std::size_t width = data[0] % 160;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> texts;
  for (std::size_t from = 0;;) {
    const std::size_t cut = rest.find('\x1f', from);
    texts.emplace_back(rest.substr(from, cut == std::string_view::npos ? std::string_view::npos : cut - from));
    if (cut == std::string_view::npos) break;
    from = cut + 1;
  }
  for (const auto& text : texts) {
    const std::string safe = util::terminal_safe(text), line = util::terminal_line(text);
    check(test::foreign_control(safe, {}, "\n\t").empty());
    check(test::foreign_control(line, {}, "").empty());
    check(util::is_valid_utf8(line));
    check(util::terminal_safe(safe) == safe && util::terminal_line(line) == line);
    check(util::display_width(util::truncate_to_width(line, width)) <= width);
    check(util::display_width(util::cut_to_width(line, width)) <= width);
    check(util::display_width(util::fit_cell(line, width)) == width);
  }
  const std::string out = tui::table_render(table_of(texts, false), width, true);
  check(test::foreign_control(out, own).empty());
  check(test::lines_of(out).size() == (texts.size() + 2) / 3 + 1);
  check(out == tui::table_render(table_of(texts, true), width, true));
  return 0;
}
