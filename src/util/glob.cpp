/*
 * Compiles a shell-style pattern into tokens, matches UTF-8 text against them, and uses that to
 * find files on disk. Pattern and text pass through the same decoder, so a wildcard counts
 * characters and not bytes. glob_files splits a path pattern at slashes into components, and
 * FsGlob::walk recurses through them with a growing path prefix, collecting files in `out`. Syntax
 * faults are thrown while the components are built, before a folder is read; a folder that cannot
 * be opened adds no names instead of an error.
 */
#include "util/glob.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "util/error.h"

namespace quarn::util {

namespace fs = std::filesystem;

namespace {

// UTF-8 into code points; a byte of no valid sequence stands for itself.
std::u32string decode_utf8(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The high bits of the first byte give the length; 0 marks a byte that cannot start a
    // sequence. C3 A9 gives length 2, starts cp at 0x03, and ends as (0x03 << 6) | 0x29 = 0xE9.
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the text is refused here, before the loop would read past
    // it.
    bool ok = len > 0 && i + static_cast<std::size_t>(len) <= s.size();
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; ok && k < len; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((d & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (!ok) {
      // Moved to 0xDC00 and up, so a stray byte FF (0xDCFF) does not equal the character U+00FF.
      // Only this one byte is consumed, since the next may start a valid character.
      out.push_back(0xDC00 + c);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

}  // namespace

Glob::Glob(std::string_view pattern) {
  std::u32string p = decode_utf8(pattern);
  for (std::size_t i = 0; i < p.size(); ++i) {
    Token t;
    if (p[i] == U'?') {
      t.kind = Token::Any;
      wild_ = true;
    } else if (p[i] == U'*') {
      // Adjacent stars mean the same as one, and merging them spares the matcher useless
      // back-track points.
      if (!tokens_.empty() && tokens_.back().kind == Token::Star) continue;
      t.kind = Token::Star;
      wild_ = true;
    } else if (p[i] == U'[') {
      wild_ = true;
      t.kind = Token::Set;
      std::size_t j = i + 1;
      if (j < p.size() && (p[j] == U'!' || p[j] == U'^')) {
        t.negated = true;
        ++j;
      }
      // A `]` directly after the bracket or the negation sign is a member, not the end: `[]a]`
      // holds `]` and `a`.
      bool first = true;
      while (j < p.size() && (p[j] != U']' || first)) {
        char32_t lo = p[j];
        // A `-` makes a range only with a member on both sides; in `[a-]` it is an ordinary
        // member.
        if (j + 2 < p.size() && p[j + 1] == U'-' && p[j + 2] != U']') {
          char32_t hi = p[j + 2];
          if (hi < lo)
            throw Error(
                fmt::format("字符范围 {}-{} 无效", static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(hi)));
          t.ranges.emplace_back(lo, hi);
          j += 3;
        } else {
          t.ranges.emplace_back(lo, lo);
          ++j;
        }
        first = false;
      }
      if (j >= p.size()) throw Error(fmt::format("第 {} 个字符处的 `[` 没有闭合", i + 1));
      // Leaves i on the closing `]`, which the loop's own increment then steps over.
      i = j;
    } else {
      t.ch = p[i];
    }
    tokens_.push_back(std::move(t));
  }
}

bool Glob::matches(std::string_view text, bool slash_is_plain) const {
  std::u32string s = decode_utf8(text);
  auto one = [&](const Token& t, char32_t c) {
    // Without slash_is_plain only a literal `/` matches a slash; even a negated set such as `[!a]`
    // refuses it.
    if (!slash_is_plain && c == U'/' && t.kind != Token::Char) return false;
    switch (t.kind) {
      case Token::Char: return t.ch == c;
      case Token::Any: return true;
      case Token::Set: {
        bool in = false;
        for (auto [lo, hi] : t.ranges) in = in || (c >= lo && c <= hi);
        return in != t.negated;
      }
      case Token::Star: return false;
    }
    return false;
  };
  // Greedy with one back-track point per star: linear for ordinary patterns.
  std::size_t ti = 0, si = 0, star_t = SIZE_MAX, star_s = 0;
  while (si < s.size()) {
    if (ti < tokens_.size() && tokens_[ti].kind == Token::Star) {
      star_t = ti++;
      star_s = si;
    } else if (ti < tokens_.size() && one(tokens_[ti], s[si])) {
      ++ti;
      ++si;
    } else if (star_t != SIZE_MAX && (slash_is_plain || s[star_s] != U'/')) {
      ti = star_t + 1;
      si = ++star_s;
    } else {
      return false;
    }
  }
  while (ti < tokens_.size() && tokens_[ti].kind == Token::Star) ++ti;
  // Leftover tokens mean the text ended too early; trailing stars were skipped because they match
  // nothing as well.
  return ti == tokens_.size();
}

namespace {

std::string join_text(const std::string& prefix, const std::string& name) {
  // An empty prefix keeps results relative, without a leading `./`.
  if (prefix.empty()) return name;
  // Keeps the root from doubling its slash: `/` and `etc` give `/etc`.
  if (prefix.ends_with('/')) return prefix + name;
  return prefix + "/" + name;
}

std::vector<std::string> sorted_entries(const fs::path& dir, bool dirs_only) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (dirs_only) {
      std::error_code tec;
      // Links to folders are not descended into: a loop of links would never end.
      if (it->is_symlink(tec) || !it->is_directory(tec)) continue;
    }
    names.push_back(it->path().filename().string());
  }
  // Directory iteration has no specified order; sorting makes the results repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

struct FsGlob {
  struct Comp {
    std::string text;
    bool globstar = false;
    std::optional<Glob> glob;  // set when the component has wildcards
  };
  std::vector<Comp> comps;
  std::vector<std::string> out;

  // Handles component idx below prefix; an empty prefix means the current folder. Results are
  // appended to `out` once all components are used up.
  void walk(const std::string& prefix, std::size_t idx) {
    const fs::path here = prefix.empty() ? fs::path(".") : fs::path(prefix);
    if (idx == comps.size()) {
      std::error_code ec;
      if (!prefix.empty() && fs::is_regular_file(here, ec)) out.push_back(prefix);
      return;
    }
    const Comp& c = comps[idx];
    if (c.globstar) {
      // Zero levels first, then each subfolder with the same idx, so the globstar stays active at
      // any depth.
      walk(prefix, idx + 1);
      for (const auto& name : sorted_entries(here, true)) walk(join_text(prefix, name), idx);
      return;
    }
    if (!c.glob) {
      std::error_code ec;
      std::string next = join_text(prefix, c.text);
      // Looks at the entry itself without listing its folder. A dangling link passes here and is
      // dropped by the regular-file test at the end.
      if (fs::exists(fs::symlink_status(next, ec))) walk(next, idx + 1);
      return;
    }
    std::error_code ec;
    if (!fs::is_directory(here, ec)) return;
    for (const auto& name : sorted_entries(here, false))
      if (c.glob->matches(name)) walk(join_text(prefix, name), idx + 1);
  }
};

}  // namespace

std::vector<std::string> glob_files(std::string_view pattern) {
  FsGlob g;
  std::string prefix;
  std::string_view rest = pattern;
  if (rest.starts_with('/')) {
    prefix = "/";
    while (rest.starts_with('/')) rest.remove_prefix(1);
  }
  bool dirs_only = rest.ends_with('/');
  std::size_t start = 0;
  // Empty components are dropped, so `a//b` walks like `a/b`. The split comes before bracket
  // parsing: `[a/b]` becomes `[a` and `b]`, and the first throws as unclosed.
  while (start <= rest.size()) {
    std::size_t slash = rest.find('/', start);
    std::string_view comp =
        rest.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!comp.empty()) {
      FsGlob::Comp c;
      c.text = std::string(comp);
      if (comp == "**") {
        c.globstar = true;
      } else {
        if (comp.find("**") != std::string_view::npos) throw Error("`**` 只能单独作为一级路径");
        Glob gl(comp);
        if (gl.has_wildcards()) c.glob = std::move(gl);
      }
      g.comps.push_back(std::move(c));
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  // Returned only after the loop, so a faulty pattern with a trailing slash still throws.
  if (dirs_only) return {};  // a pattern ending in "/" names folders only
  g.walk(prefix, 0);
  // "**" can reach one file along several ways ("**/**"); keep the first.
  std::vector<std::string> unique;
  for (auto& p : g.out)
    if (std::find(unique.begin(), unique.end(), p) == unique.end()) unique.push_back(std::move(p));
  return unique;
}

}  // namespace quarn::util
