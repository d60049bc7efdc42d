/*
 * Turns a command line whose first word is a user alias into either a new argument list or a shell
 * command. apply_aliases loads the table and passes it to resolve_aliases, which decides without
 * running anything; only a shell outcome goes on to run_shell_alias and ends the process. The
 * result is not looked up again, so an alias that expands to another alias's name stops there.
 * Words after the alias name fill `$1` to `$9`, or are appended when the expansion has no
 * placeholder.
 */
#include "cli/aliases.h"

#include <fmt/format.h>

#include "cli/main.h"
#include "core/config.h"
#include "util/error.h"
#include "util/process.h"
#include "util/text.h"

namespace quarn::cli {
namespace {

// Unicode white space: a full-width space between words splits them too.
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool has_space(std::string_view s) {
  for (std::size_t i = 0; i < s.size();)
    if (is_space(util::next_code_point(s, i))) return true;
  return false;
}

// Copies into a separate buffer and resumes after each hit, so inserted text is not searched again
// for `from` and a replacement containing `from` cannot loop. `from` must not be empty: pos would
// then never advance.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    auto hit = text.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out += to;
    pos = hit + from.size();
  }
  out.append(text, pos);
  text = std::move(out);
}

}  // namespace

// Plain substring test: `$10` counts as `$1` followed by a literal 0, and expand_alias_args
// replaces it the same way.
bool alias_contains_placeholder(std::string_view text, int n) {
  std::string ph = fmt::format("${}", n);
  return text.find(ph) != std::string_view::npos;
}

bool alias_has_placeholders(std::string_view text) {
  for (int n = 1; n <= 9; ++n)
    if (alias_contains_placeholder(text, n)) return true;
  return false;
}

// A placeholder without a matching argument becomes empty text: `view $1 $2` with rest {"7"} gives
// `view 7 `.
std::string expand_alias_args(std::string_view expansion, const std::vector<std::string>& rest) {
  std::string text(expansion);
  for (int n = 1; n <= 9; ++n) {
    std::string ph = fmt::format("${}", n);
    if (text.find(ph) == std::string::npos) continue;
    auto idx = static_cast<std::size_t>(n - 1);
    replace_all(text, ph, idx < rest.size() ? std::string_view(rest[idx]) : std::string_view{});
  }
  return text;
}

// Quotes group and are dropped, and quoted text joins what touches it: `a"b c"d` is the single
// word `ab cd`. A backslash is an ordinary character, an unclosed quote runs to the end, and an
// empty pair of quotes adds no word.
std::vector<std::string> split_alias_words(std::string_view text) {
  std::vector<std::string> words;
  std::string cur;
  char32_t quote = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t start = i;
    char32_t c = util::next_code_point(text, i);
    std::string_view bytes = text.substr(start, i - start);
    if (quote) {
      if (c == quote) quote = 0;
      else cur += bytes;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (is_space(c)) {
      if (!cur.empty()) words.push_back(std::move(cur));
      // A moved-from string has unspecified contents, so it is cleared before the next word is
      // collected.
      cur.clear();
    } else {
      cur += bytes;
    }
  }
  if (!cur.empty()) words.push_back(std::move(cur));
  return words;
}

AliasOutcome resolve_aliases(const std::map<std::string, std::string>& aliases, const std::vector<std::string>& args) {
  AliasOutcome out;
  // A first word beginning with "-" is an option (--version, -h): a name of
  // that form in a hand-written table must not take it over.
  if (aliases.empty() || args.empty() || args.front().starts_with("-") || !is_valid_utf8(args.front())) {
    out.args = args;
    return out;
  }
  auto it = aliases.find(args.front());
  if (it == aliases.end()) {
    out.args = args;
    return out;
  }
  std::vector<std::string> rest;
  for (std::size_t i = 1; i < args.size(); ++i) rest.push_back(util::repair_utf8(args[i]));
  const std::string& expansion = it->second;

  if (!expansion.empty() && expansion.front() == '!') {
    std::string command = expansion.substr(1);
    std::string result = expand_alias_args(command, rest);
    // Tests the template, not the result: after expansion the placeholders are gone, and an
    // argument could bring a `$1` of its own.
    if (!alias_has_placeholders(command) && !rest.empty()) {
      for (const auto& r : rest) {
        result += ' ';
        result += has_space(r) ? "\"" + r + "\"" : r;
      }
    }
    out.shell_command = std::move(result);
    return out;
  }

  // Substitution comes before splitting, so an argument `a b` put in for `$1` becomes two words
  // unless the expansion quotes the placeholder. Words appended below stay whole.
  out.args = split_alias_words(expand_alias_args(expansion, rest));
  if (!alias_has_placeholders(expansion))
    for (auto& r : rest) out.args.push_back(std::move(r));
  return out;
}

int run_shell_alias(const std::string& command) {
  util::SpawnOptions o;
  o.argv = {"sh", "-c", command};
  o.capture_stdout = false;
  o.capture_stderr = false;
  // Nothing of ours is buffered yet: the alias step comes before any output.
  try {
    auto r = util::run_process(o);
    if (r.signaled || r.status < 0) return 1;
    return r.status;
  } catch (const Error& e) {
    std::string why = e.causes().empty() ? e.message() : e.causes().back();
    write_stderr(format_error_text("执行 alias shell 失败: " + why));
    return 1;
  }
}

std::vector<std::string> apply_aliases(std::vector<std::string> args) {
  if (args.empty()) return args;
  std::map<std::string, std::string> aliases;
  try {
    aliases = core::config_load().aliases;
  } catch (...) {
    return args;  // a broken configuration means no aliases here
  }
  auto outcome = resolve_aliases(aliases, args);
  if (outcome.shell_command) exit_process(run_shell_alias(*outcome.shell_command));
  // A member of a local is not moved implicitly on return; without std::move the vector would be
  // copied.
  return std::move(outcome.args);
}

}  // namespace quarn::cli
