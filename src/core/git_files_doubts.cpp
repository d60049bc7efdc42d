#include "core/git_files_doubts.h"

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <string_view>

#include "core/git_files_syntax.h"

namespace quarn::core::git_files_detail {
namespace {

// git_parse_signed: strtoimax in base 0 (leading white space, a sign, "0x"
// for hex, a leading 0 for octal, so "08" is no number and "010" is eight),
// then one optional unit k, m or g; none past +-max or at any other tail.
std::optional<std::int64_t> git_parse_int(std::string_view s, std::int64_t max = INT_MAX) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '0') {
    base = 8;
    if (i + 2 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X') && g_hex(s[i + 2])) {
      base = 16;
      i += 2;
    }
  }
  auto digit = [&](char c) -> int {
    int d = g_digit(c) ? c - '0' : g_hex(c) ? g_lower(c) - 'a' + 10 : 99;
    return d < base ? d : -1;
  };
  const std::size_t start = i;
  // Past max is out of range whatever follows, as strtoimax's ERANGE is.
  std::uint64_t value = 0;
  bool overflow = false;
  for (; i < s.size() && digit(s[i]) >= 0; ++i) {
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit(s[i]));
    if (value > static_cast<std::uint64_t>(max)) overflow = true, value = static_cast<std::uint64_t>(max) + 1;
  }
  if (i == start) return std::nullopt;
  std::int64_t factor = 1;
  auto unit = s.substr(i);
  if (unit.size() == 1 && (g_lower(unit[0]) == 'k' || g_lower(unit[0]) == 'm' || g_lower(unit[0]) == 'g'))
    factor = std::int64_t{1} << (g_lower(unit[0]) == 'k' ? 10 : g_lower(unit[0]) == 'm' ? 20 : 30);
  else if (!unit.empty()) return std::nullopt;
  if (overflow || value > static_cast<std::uint64_t>(max / factor)) return std::nullopt;
  auto n = static_cast<std::int64_t>(value) * factor;
  return negative ? -n : n;
}

}  // namespace

// git_parse_maybe_bool: none when the text is no boolean.
std::optional<bool> parse_bool(const std::optional<std::string>& v) {
  if (!v) return true;
  if (v->empty()) return false;
  for (auto t : {"true", "yes", "on"})
    if (iequals(*v, t)) return true;
  for (auto t : {"false", "no", "off"})
    if (iequals(*v, t)) return false;
  auto n = git_parse_int(*v);
  if (!n) return std::nullopt;
  return *n != 0;
}

// git_config_int; none where git would die.
std::optional<std::int64_t> parse_int(const std::optional<std::string>& v) {
  if (!v) return std::nullopt;
  return git_parse_int(*v);
}

namespace {

bool one_of_nocase(const std::optional<std::string>& v, std::initializer_list<std::string_view> words) {
  if (!v) return false;
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return iequals(*v, w); });
}

bool one_of(const std::optional<std::string>& v, std::initializer_list<std::string_view> words) {
  if (!v) return false;
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return *v == w; });
}

bool in(std::string_view s, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), s) != words.end();
}

// A refspec of the plain shapes git writes itself ("+refs/heads/*:refs/remotes/origin/*",
// "refs/heads/main:refs/heads/main"); git dies on an invalid one, so any other
// shape is left to it.
bool plain_ref_pattern(std::string_view side, int& stars) {
  if (side.empty() || side.front() == '/' || side.back() == '/' || side.back() == '.') return false;
  std::size_t start = 0;
  while (start <= side.size()) {
    auto slash = side.find('/', start);
    auto comp = side.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (comp.empty() || comp.front() == '.' || comp.ends_with(".lock") || comp.find("..") != std::string_view::npos)
      return false;
    for (char c : comp) {
      if (c == '*') ++stars;
      else if (!(g_alpha(c) || g_digit(c) || c == '-' || c == '_' || c == '.')) return false;
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return stars <= 1;
}

// A fetch pattern needs a destination ("refs/heads/*" alone is refused); a
// push pattern may go without one.
bool plain_refspec(const std::optional<std::string>& v, bool fetch) {
  if (!v) return false;
  std::string_view s = *v;
  if (s.starts_with('+')) s.remove_prefix(1);
  auto colon = s.find(':');
  int src_stars = 0, dst_stars = 0;
  if (!plain_ref_pattern(s.substr(0, colon), src_stars)) return false;
  if (colon == std::string_view::npos) return !fetch || src_stars == 0;
  if (!plain_ref_pattern(s.substr(colon + 1), dst_stars)) return false;
  return src_stars == dst_stars;
}

// A path value git expands: "~user/" forms and "~" without HOME make git stop.
bool expandable_path(const std::optional<std::string>& v, bool have_home) {
  if (!v) return false;
  if (!v->starts_with('~')) return true;
  return have_home && (*v == "~" || v->starts_with("~/"));
}

// parse_whitespace_rule, for the one mix git dies on: tab-in-indent and
// indent-with-non-tab both in force (neither is by default). A word names
// the first rule it is a prefix of, so "tab" is tab-in-indent; an empty word
// ends the list.
bool whitespace_rules_conflict(std::string_view s) {
  static constexpr std::string_view names[] = {"trailing-space", "space-before-tab", "indent-with-non-tab", "cr-at-eol",
                                               "blank-at-eol",   "blank-at-eof",     "tab-in-indent"};
  bool tab_in_indent = false, indent_with_non_tab = false;
  std::size_t i = 0;
  for (;;) {
    while (i < s.size() && std::string_view(", \t\n\r").find(s[i]) != std::string_view::npos) ++i;
    auto end = std::min(s.find(',', i), s.size());
    auto word = s.substr(i, end - i);
    bool negated = word.starts_with('-');
    if (negated) word.remove_prefix(1);
    if (word.empty()) break;
    for (auto n : names)
      if (n.starts_with(word)) {
        if (n == "tab-in-indent") tab_in_indent = !negated;
        if (n == "indent-with-non-tab") indent_with_non_tab = !negated;
        break;
      }
    i = end;
  }
  return tab_in_indent && indent_with_non_tab;
}

}  // namespace

// Why git, asked any of the questions here, could answer otherwise than the
// entry's plain reading: it follows includes, it stops on a value it rejects
// in a section that every git command parses at start or that the remote
// list parses, or the value could fake a `git remote -v` fetch line.
std::optional<std::string> doubt_about(const GitConfigEntry& e, bool have_home) {
  auto k = split_key(e.key);
  const auto& v = e.value;
  auto why = [&](std::string_view what) { return std::string(what) + " " + e.key; };
  if (k.section == "include" || k.section == "includeif") return why("include");
  if (k.section == "extensions") {
    // The extensions that change nothing the questions here read.
    if (!k.sub && k.name == "noop") return std::nullopt;
    if (!k.sub && k.name == "partialclone" && v) return std::nullopt;
    if (!k.sub && k.name == "preciousobjects" && parse_bool(v)) return std::nullopt;
    if (!k.sub && k.name == "objectformat" && v == "sha1") return std::nullopt;
    return why("repository extension");
  }
  if (!k.sub) {
    // git reads these before anything else and crashes on one without a value.
    if (k.section == "trace2" && !v) return why("missing value");
    if (k.section == "core") {
      if (in(k.name, {"filemode", "bare", "ignorecase", "precomposeunicode", "symlinks", "trustctime", "quotepath",
                      "preloadindex", "protecthfs", "protectntfs", "sparsecheckout", "sparsecheckoutcone", "splitindex",
                      "ignorestat", "commitgraph", "multipackindex"}))
        return parse_bool(v) ? std::nullopt : std::optional(why("not a boolean"));
      if (k.name == "warnambiguousrefs") {
        // Off, git abbreviates a branch by other rules.
        auto b = parse_bool(v);
        return b && *b ? std::nullopt : std::optional(why("ambiguity rule"));
      }
      if (k.name == "repositoryformatversion") return parse_int(v) ? std::nullopt : std::optional(why("not a number"));
      if (k.name == "abbrev") {
        auto n = parse_int(v);
        return one_of_nocase(v, {"auto", "false", "no", "off"}) || (n && *n >= 4 && *n <= 40)
                   ? std::nullopt
                   : std::optional(why("bad value"));
      }
      if (k.name == "logallrefupdates")
        return parse_bool(v) || one_of_nocase(v, {"always"}) ? std::nullopt : std::optional(why("bad value"));
      if (k.name == "autocrlf")
        return parse_bool(v) || one_of_nocase(v, {"input"}) ? std::nullopt : std::optional(why("bad value"));
      if (k.name == "safecrlf")
        return parse_bool(v) || one_of_nocase(v, {"warn"}) ? std::nullopt : std::optional(why("bad value"));
      if (k.name == "eol")
        return one_of_nocase(v, {"lf", "crlf", "native"}) ? std::nullopt : std::optional(why("bad value"));
      if (k.name == "checkstat")
        return one_of_nocase(v, {"default", "minimal"}) ? std::nullopt : std::optional(why("bad value"));
      if (k.name == "commentchar")
        return v && (v->size() == 1 || iequals(*v, "auto")) ? std::nullopt : std::optional(why("bad value"));
      if (in(k.name, {"excludesfile", "attributesfile", "hookspath"}))
        return expandable_path(v, have_home) ? std::nullopt : std::optional(why("path"));
      if (k.name == "whitespace")
        return v && !whitespace_rules_conflict(*v) ? std::nullopt : std::optional(why("bad value"));
      // Any text: the repository's settings take "keep" and other words alike.
      if (in(k.name, {"editor", "pager", "askpass", "sshcommand", "worktree", "notesref", "untrackedcache"}))
        return v ? std::nullopt : std::optional(why("missing value"));
      if (k.name == "fsmonitor") return std::nullopt;  // read only by the commands that use it
      return why("core setting");
    }
    if (k.section == "user" || k.section == "author" || k.section == "committer") {
      if (k.name == "useconfigonly") return parse_bool(v) ? std::nullopt : std::optional(why("not a boolean"));
      if (in(k.name, {"name", "email"}) && !v) return why("missing value");
      return std::nullopt;
    }
    if (k.section == "mailmap" && k.name == "file")
      return expandable_path(v, have_home) ? std::nullopt : std::optional(why("path"));
    if (k.section == "i18n" || k.section == "mailmap")
      return v || !in(k.name, {"commitencoding", "logoutputencoding", "blob"}) ? std::nullopt
                                                                               : std::optional(why("missing value"));
    // The repository's settings, read as any command starts.
    if ((k.section == "feature" && in(k.name, {"manyfiles", "experimental"})) ||
        (k.section == "index" && k.name == "sparse") || (k.section == "commitgraph" && k.name == "readchangedpaths") ||
        (in(k.section, {"gc", "fetch"}) && k.name == "writecommitgraph") ||
        (k.section == "pack" && k.name == "usesparse") ||
        (k.section == "sparse" && k.name == "expectfilesoutsideofpatterns"))
      return parse_bool(v) ? std::nullopt : std::optional(why("not a boolean"));
    if ((k.section == "index" && k.name == "version") || (k.section == "commitgraph" && k.name == "generationversion"))
      return parse_int(v) ? std::nullopt : std::optional(why("not a number"));
    if (k.section == "fetch" && k.name == "negotiationalgorithm")
      return one_of_nocase(v, {"skipping", "noop", "consecutive", "default"}) ? std::nullopt
                                                                              : std::optional(why("bad value"));
    if (k.section == "advice") return parse_bool(v) ? std::nullopt : std::optional(why("not a boolean"));
    if (k.section == "push" && k.name == "default")
      return one_of(v, {"nothing", "matching", "simple", "upstream", "tracking", "current"})
                 ? std::nullopt
                 : std::optional(why("bad value"));
    if (k.section == "branch" && k.name == "autosetupmerge")
      return parse_bool(v) || one_of(v, {"always", "inherit", "simple"}) ? std::nullopt
                                                                         : std::optional(why("bad value"));
    if (k.section == "branch" && k.name == "autosetuprebase")
      return one_of(v, {"never", "local", "remote", "always"}) ? std::nullopt : std::optional(why("bad value"));
    if (k.section == "pack" && in(k.name, {"packsizelimit", "compression"})) return why("pack setting");
    if ((k.section == "pager" && k.name == "color") || (k.section == "color" && k.name == "pager"))
      return parse_bool(v) ? std::nullopt : std::optional(why("not a boolean"));
    if (k.section == "color" && k.name.starts_with("advice")) return why("colour setting");
    if (k.section == "remote" && k.name == "pushdefault" && !v) return why("missing value");
    if (k.section == "safe" && k.name == "barerepository") return why("bare repository rule");
    return std::nullopt;
  }
  if (k.section == "remote") {
    if (k.sub->empty() || k.sub->front() == '/') return why("remote name");
    // A tab would end the name early in the listing's line.
    if (k.sub->find("(fetch)") != std::string_view::npos || k.sub->find('\t') != std::string_view::npos)
      return why("remote name");
    // A line feed splits the URL's line of the listing in two.
    if (in(k.name, {"url", "pushurl"}))
      return v && v->find("(fetch)") == std::string::npos && v->find('\n') == std::string::npos
                 ? std::nullopt
                 : std::optional(why("url"));
    if (in(k.name, {"fetch", "push"}))
      return plain_refspec(v, k.name == "fetch") ? std::nullopt : std::optional(why("refspec"));
    if (in(k.name, {"mirror", "skipdefaultupdate", "skipfetchall", "prune", "prunetags"}))
      return parse_bool(v) ? std::nullopt : std::optional(why("not a boolean"));
    if (in(k.name, {"receivepack", "uploadpack", "tagopt", "proxy", "proxyauthmethod", "vcs", "partialclonefilter"}) &&
        !v)
      return why("missing value");
    // The last filter ends the fetch line: a line feed splits it, or fakes one of another remote.
    if (k.name == "partialclonefilter" && v->find('\n') != std::string::npos) return why("partial clone filter");
    return std::nullopt;
  }
  // The remote list refuses any key of an empty branch subsection ("bad config variable").
  if (k.section == "branch" && k.sub->empty()) return why("empty branch subsection");
  if (k.section == "branch" && in(k.name, {"remote", "pushremote", "merge"}) && !v) return why("missing value");
  if (k.section == "url" && in(k.name, {"insteadof", "pushinsteadof"})) {
    if (!v) return why("missing value");
    if (k.sub->find("(fetch)") != std::string_view::npos) return why("url");
  }
  if (k.section == "color" && k.sub->starts_with("advice")) return why("colour setting");
  return std::nullopt;
}

}  // namespace quarn::core::git_files_detail
