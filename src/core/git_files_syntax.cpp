// Configuration syntax, as git's parser reads a file.
#include "core/git_files_syntax.h"

#include <vector>

#include "core/git_files.h"

namespace quarn::core {
namespace git_files_detail {
namespace {

// Reads the text in one pass, each character through next(). run() handles the top level and hands
// over to base_var after "[" and to key_value after a key's first letter. An error anywhere drops
// the entries read so far. The text is held as a view and must outlive the parser, and the
// position is not reset, so one parser serves one run().
class ConfigParser {
 public:
  explicit ConfigParser(std::string_view text) : s_(text) {}

  std::expected<std::vector<GitConfigEntry>, std::string> run() {
    std::vector<GitConfigEntry> out;
    std::string var;
    std::size_t baselen = 0;
    bool comment = false;
    static constexpr std::string_view bom = "\xef\xbb\xbf";
    std::size_t bom_at = 0;
    bool bom_done = false;
    for (;;) {
      int c = next();
      if (!bom_done) {
        if (bom_at < bom.size() && c == static_cast<unsigned char>(bom[bom_at])) {
          if (++bom_at == bom.size()) bom_done = true;
          continue;
        }
        if (bom_at != 0) return fail();  // a partial byte-order mark
        bom_done = true;
      }
      if (c == '\n') {
        // The end is acted on here alone. next() keeps returning a line feed once the text is used
        // up, so a last line without one still ends its entry or comment first.
        if (eof_) return out;
        comment = false;
        continue;
      }
      if (comment || g_space(c)) continue;
      if (c == '#' || c == ';') {
        comment = true;
        continue;
      }
      if (c == '[') {
        var.clear();
        if (!base_var(var) || var.empty()) return fail();
        // No line feed is needed after "]", so a key may follow on the same line.
        var += '.';
        baselen = var.size();
        continue;
      }
      if (!g_alpha(c)) return fail();
      // A key before any section header: git accepts it but no question here
      // could name it; such a file is unusual enough to leave to git.
      if (baselen == 0) return fail();
      // Cuts the previous key back to its section: after "[core]" baselen is 5, so "core.bare"
      // shrinks to "core." before the next key is added.
      var.resize(baselen);
      var += g_lower(c);
      std::optional<std::string> value;
      if (!key_value(var, value)) return fail();
      out.push_back({var, std::move(value)});
    }
  }

 private:
  std::unexpected<std::string> fail() const { return std::unexpected("bad config line " + std::to_string(line_ + 1)); }

  // A CR before LF reads as the LF; the end reads as LF with eof_ set.
  int next() {
    if (i_ >= s_.size()) {
      eof_ = true;
      return '\n';
    }
    int c = static_cast<unsigned char>(s_[i_++]);
    if (c == '\r' && i_ < s_.size() && s_[i_] == '\n') {
      ++i_;
      c = '\n';
    }
    if (c == '\n') ++line_;
    return c;
  }

  // After "[": the section name, and a quoted subsection after white space.
  bool base_var(std::string& name) {
    for (;;) {
      int c = next();
      if (eof_) return false;
      if (c == ']') return true;
      if (g_space(c)) return extended_base_var(name, c);
      if (!g_keychar(c) && c != '.') return false;
      name += g_lower(c);
    }
  }

  // `c` is the white space already read, tested first so that a header broken by a line end is
  // refused. The subsection keeps its case, and a backslash takes the next character as it stands:
  // "\t" gives a t here, not a tab.
  bool extended_base_var(std::string& name, int c) {
    do {
      if (c == '\n') return false;
      c = next();
    } while (g_space(c));
    if (c != '"') return false;
    name += '.';
    for (;;) {
      c = next();
      if (c == '\n') return false;
      if (c == '"') break;
      if (c == '\\') {
        c = next();
        if (c == '\n') return false;
      }
      name += static_cast<char>(c);
    }
    return next() == ']';
  }

  // `name` comes in with the key's first letter already added. A key alone on its line leaves the
  // value none, while "key =" gives an empty string; parse_bool and others may need that
  // difference. Anything else before the "=", even a comment, is refused.
  bool key_value(std::string& name, std::optional<std::string>& value) {
    int c;
    for (;;) {
      c = next();
      if (eof_ || !g_keychar(c)) break;
      name += g_lower(c);
    }
    while (c == ' ' || c == '\t') c = next();
    if (c == '\n') return true;
    if (c != '=') return false;
    std::string v;
    if (!parse_value(v)) return false;
    value = std::move(v);
    return true;
  }

  // Quotes, escapes, comments and line continuations; white space outside
  // quotes is dropped at both ends and each inner character becomes a space.
  bool parse_value(std::string& v) {
    bool quote = false, comment = false;
    // White space is counted and written out once another character follows, which drops it at the
    // end: in "a  b  # x" the two spaces before b are kept and the two before # are lost.
    std::size_t space = 0;
    for (;;) {
      int c = next();
      if (c == '\n') return !quote;
      if (comment) continue;
      if (g_space(c) && !quote) {
        if (!v.empty()) ++space;
        continue;
      }
      if (!quote && (c == ';' || c == '#')) {
        comment = true;
        continue;
      }
      for (; space; --space) v += ' ';
      if (c == '\\') {
        c = next();
        switch (c) {
          // The value goes on with the next line, whose leading white space counts as inner space
          // if the value already has text.
          case '\n': continue;
          case 't': c = '\t'; break;
          case 'b': c = '\b'; break;
          case 'n': c = '\n'; break;
          case '\\':
          case '"': break;
          default: return false;
        }
        v += static_cast<char>(c);
        continue;
      }
      if (c == '"') {
        // Quotes may open and close inside a value, so a" b "c reads as "a b c".
        quote = !quote;
        continue;
      }
      v += static_cast<char>(c);
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
  bool eof_ = false;
  std::size_t line_ = 0;
};

}  // namespace

// The outer dots divide the key, so a subsection may hold dots itself: "branch.v1.2.remote" gives
// branch, v1.2 and remote. With one dot there is no subsection.
KeyParts split_key(std::string_view key) {
  KeyParts k;
  auto first = key.find('.');
  auto last = key.rfind('.');
  k.section = key.substr(0, first);
  k.name = key.substr(last + 1);
  if (first != last) k.sub = key.substr(first + 1, last - first - 1);
  return k;
}

// Brings a caller's key to the form the parser builds, so that the two can be compared byte for
// byte: "Remote.Origin.URL" becomes "remote.Origin.url". The part between the outer dots keeps its
// case.
std::optional<std::string> canonical_key(std::string_view key) {
  auto last = key.rfind('.');
  if (last == std::string_view::npos || last == 0 || last + 1 == key.size()) return std::nullopt;
  std::string out(key);
  bool dot = false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    int c = static_cast<unsigned char>(key[i]);
    if (c == '.') dot = true;
    if (!dot || i > last) {
      if (!g_keychar(c) || (i == last + 1 && !g_alpha(c))) return std::nullopt;
      out[i] = g_lower(c);
    } else if (c == '\n') {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace git_files_detail

using namespace git_files_detail;

std::expected<std::vector<GitConfigEntry>, std::string> parse_git_config(std::string_view text) {
  return ConfigParser(text).run();
}

// Searches from the back because the last of repeated entries wins. A key without a value reads as
// "", the same as an empty one, and a malformed key gives none just as an unset one does.
std::optional<std::string> GitFileFacts::config_get(std::string_view key) const {
  auto k = canonical_key(key);
  if (!k) return std::nullopt;
  for (auto it = config.rbegin(); it != config.rend(); ++it)
    if (it->key == *k) return it->value.value_or("");
  return std::nullopt;
}

}  // namespace quarn::core
