/*
 * Prints tables and reads bounded input for command handlers. read_input passes a named path on to
 * read_input_file and reads standard input itself; both check Text input for UTF-8 and report
 * failures as Error.
 */
#include "cli/kit/kit.h"

#include <fmt/format.h>

#include "tui/terminal.h"
#include "util/bounded_read.h"
#include "util/error.h"
#include "util/text.h"

namespace quarn::cli {

void print_table(const Context& ctx, const tui::Table& table) {
  auto& out = ctx.out();
  out.styled(tui::table_render(table, tui::terminal_width(), out.is_terminal()));
}

std::string read_input_file(const std::filesystem::path& path, InputKind kind, std::size_t max_bytes) {
  std::string data;
  // Empty means no failure so far; the steps below fill it, and the single throw near the end
  // wraps it with the path.
  std::string cause;
  try {
    auto read = util::read_file(path, max_bytes);
    if (!read) cause = "No such file or directory (os error 2)";
    else data = std::move(*read);
  } catch (const Error& e) {
    // read_file names the path itself; the path is named once, here.
    cause = e.causes().empty() ? e.message() : e.causes().front();
  }
  // Checked only after a successful read, so the reason for a failed read is not replaced.
  if (cause.empty() && kind == InputKind::Text && !util::is_valid_utf8(data))
    cause = "stream did not contain valid UTF-8";
  if (!cause.empty()) throw Error(fmt::format("读取 {} 失败", path.string()), {std::move(cause)});
  return data;
}

std::string read_input(const Context& ctx, const std::optional<std::filesystem::path>& path, InputKind kind,
                       std::size_t max_bytes) {
  if (path && path->native() != "-") return read_input_file(*path, kind, max_bytes);
  std::string data = ctx.in().read_up_to(max_bytes);
  // Exactly max_bytes is accepted; one byte more is an error rather than a silent cut.
  if (data.size() > max_bytes) throw Error(util::over_bound_text({}, max_bytes));
  if (kind == InputKind::Text && !util::is_valid_utf8(data)) throw Error("stream did not contain valid UTF-8");
  return data;
}

Error with_io_cause(std::string message, const Error& e) {
  // With causes "a" then "b" the result keeps "b"; with none, the error's own message becomes the
  // cause.
  return Error(std::move(message), {e.causes().empty() ? e.message() : e.causes().back()});
}

}  // namespace quarn::cli
