#include "core/git_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <unordered_map>

extern char** environ;

namespace quarn::core {
namespace {

using Doubt = std::unexpected<std::string>;

// git's own character classes: ASCII only, and "space" is tab, LF, CR, space.
bool g_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool g_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool g_digit(int c) { return c >= '0' && c <= '9'; }
bool g_keychar(int c) { return g_alpha(c) || g_digit(c) || c == '-'; }
char g_lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); }
bool g_hex(char c) { return g_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (g_lower(a[i]) != g_lower(b[i])) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Configuration syntax, as git's parser reads a file.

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
        var += '.';
        baselen = var.size();
        continue;
      }
      if (!g_alpha(c)) return fail();
      // A key before any section header: git accepts it but no question here
      // could name it; such a file is unusual enough to leave to git.
      if (baselen == 0) return fail();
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

// A key split as git splits it: the section up to the first dot, the name
// after the last one, the subsection between (none without a second dot).
struct KeyParts {
  std::string_view section, name;
  std::optional<std::string_view> sub;
};

KeyParts split_key(std::string_view key) {
  KeyParts k;
  auto first = key.find('.');
  auto last = key.rfind('.');
  k.section = key.substr(0, first);
  k.name = key.substr(last + 1);
  if (first != last) k.sub = key.substr(first + 1, last - first - 1);
  return k;
}

// git_config_parse_key: the key as the parser would have stored it; none for
// a key git refuses.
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

// ---------------------------------------------------------------------------
// Files.

constexpr std::size_t kConfigLimit = 4u << 20;
// Larger ref lists are git's to search (it maps and bisects them).
constexpr std::size_t kPackedRefsLimit = 4u << 20;
constexpr std::size_t kSmallLimit = 1u << 20;

enum class Read { Ok, Absent, Denied, Failed };

// A regular file's bytes (following links, as git reads configuration).
Read read_file(const std::string& path, std::size_t limit, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Read::Absent;
    if (errno == EACCES) return Read::Denied;
    return Read::Failed;
  }
  struct stat st {};
  Read r = Read::Ok;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > limit) {
    r = Read::Failed;
  } else {
    out.clear();
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || out.size() + static_cast<std::size_t>(n) > limit) {
        r = Read::Failed;
        break;
      }
      if (n == 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return r;
}

// NotDir: a component of the path is a file (git's ref lookup stops there,
// where a missing one goes on to packed-refs).
enum class Kind { Missing, NotDir, File, Dir, Link, Other, Error };

Kind kind_of(const std::string& path, struct stat* st_out = nullptr) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0)
    return errno == ENOENT ? Kind::Missing : errno == ENOTDIR ? Kind::NotDir : Kind::Error;
  if (st_out) *st_out = st;
  if (S_ISREG(st.st_mode)) return Kind::File;
  if (S_ISDIR(st.st_mode)) return Kind::Dir;
  if (S_ISLNK(st.st_mode)) return Kind::Link;
  return Kind::Other;
}

std::string join(const std::string& dir, std::string_view name) {
  std::string p = dir;
  if (p.empty() || p.back() != '/') p += '/';
  p += name;
  return p;
}

std::optional<std::string> real_path(const std::string& p) {
  char buf[PATH_MAX];
  if (!::realpath(p.c_str(), buf)) return std::nullopt;
  return std::string(buf);
}

bool hex_id(std::string_view s) { return s.size() == 40 && std::all_of(s.begin(), s.end(), g_hex); }

// validate_headref: a HEAD that git takes as the sign of a git directory.
bool valid_headref(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    char buf[256];
    ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    return n >= 5 && std::memcmp(buf, "refs/", 5) == 0;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[256];
  ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n < 0) return false;
  std::string_view b(buf, static_cast<std::size_t>(n));
  if (b.starts_with("ref:")) {
    b.remove_prefix(4);
    while (!b.empty() && g_space(b.front())) b.remove_prefix(1);
    if (b.starts_with("refs/")) return true;
  }
  return b.size() >= 40 && std::all_of(b.begin(), b.begin() + 40, g_hex);
}

// The folder holding objects, refs and config: `commondir` when the git
// directory names one (a worktree), else the git directory itself.
std::expected<std::string, std::string> common_dir(const std::string& gitdir) {
  std::string text;
  auto path = join(gitdir, "commondir");
  switch (read_file(path, kSmallLimit, text)) {
    case Read::Absent: return gitdir;
    case Read::Ok: break;
    default: return Doubt("unreadable " + path);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) return Doubt("empty " + path);
  auto target = text.front() == '/' ? text : join(gitdir, text);
  auto real = real_path(target);
  if (!real) return Doubt("commondir target " + target);
  return *real;
}

// is_git_directory: HEAD, then objects and refs in the common folder.
std::expected<bool, std::string> is_git_directory(const std::string& dir) {
  if (!valid_headref(join(dir, "HEAD"))) return false;
  auto common = common_dir(dir);
  if (!common) return Doubt(common.error());
  if (::access(join(*common, "objects").c_str(), X_OK) != 0) return false;
  if (::access(join(*common, "refs").c_str(), X_OK) != 0) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Refs.

// check_refname_format without options, for the name HEAD points at.
bool valid_refname(std::string_view name) {
  if (name.empty() || name == "@" || name.back() == '/' || name.back() == '.') return false;
  if (name.find("@{") != std::string_view::npos) return false;
  std::size_t start = 0;
  int components = 0;
  for (;;) {
    auto slash = name.find('/', start);
    auto comp = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (comp.empty() || comp.front() == '.' || comp.ends_with(".lock") || comp.find("..") != std::string_view::npos)
      return false;
    for (unsigned char c : comp)
      if (c < 0x20 || c == 0x7f || std::string_view(" ~^:?*[\\").find(static_cast<char>(c)) != std::string_view::npos)
        return false;
    ++components;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return components >= 2;
}

enum class Presence { Absent, Present, Unsure };

class RefStore {
 public:
  RefStore(std::string gitdir, std::string common) : gitdir_(std::move(gitdir)), common_(std::move(common)) {}

  std::expected<void, std::string> load_packed() {
    auto path = join(common_, "packed-refs");
    switch (read_file(path, kPackedRefsLimit, packed_text_)) {
      case Read::Absent: return {};
      case Read::Ok: break;
      default: return Doubt("unreadable " + path);
    }
    // Only the shapes git writes: a header first, each ref under refs/ with at
    // most one peeled line right after it. git dies on some other shapes and
    // searches others in ways a plain reading does not follow.
    std::string_view rest = packed_text_;
    bool first = true, sorted = false, after_ref = false;
    while (!rest.empty()) {
      auto nl = rest.find('\n');
      if (nl == std::string_view::npos) return Doubt("packed-refs without a final line feed");
      auto line = rest.substr(0, nl);
      rest.remove_prefix(nl + 1);
      if (first && line.starts_with("# pack-refs with:")) {
        first = false;
        // Traits are words split at single spaces; with "sorted" git bisects the lines as they stand.
        for (auto traits = line.substr(17); !traits.empty();) {
          auto sp = std::min(traits.find(' '), traits.size());
          if (traits.substr(0, sp) == "sorted") sorted = true;
          traits.remove_prefix(std::min(sp + 1, traits.size()));
        }
        continue;
      }
      first = false;
      if (line.starts_with('^') && hex_id(line.substr(1))) {
        if (!after_ref) return Doubt("packed-refs peeled line");
        after_ref = false;
        continue;
      }
      if (line.size() > 41 && hex_id(line.substr(0, 40)) && line[40] == ' ') {
        auto name = line.substr(41);
        if (!name.starts_with("refs/") || !valid_refname(name)) return Doubt("packed ref name");
        if (sorted && !packed_.empty() && name < packed_.back()) return Doubt("packed-refs out of order");
        packed_.push_back(name);
        after_ref = true;
        continue;
      }
      return Doubt("packed-refs line");
    }
    if (!sorted) std::sort(packed_.begin(), packed_.end());
    return {};
  }

  // Whether git would find the ref: a loose file holding an object id, or
  // a packed line. Anything a plain reading cannot settle (a symbolic or
  // broken ref, a name outside refs/, a per-worktree ref) is unsure.
  Presence presence(const std::string& name) const {
    if (!name.starts_with("refs/")) {
      // git reads these from another worktree's folder ("main-worktree/HEAD"
      // is the main HEAD).
      if (name.starts_with("main-worktree/") || name.starts_with("worktrees/")) return Presence::Unsure;
      for (const auto* dir : {&gitdir_, &common_}) {
        auto kind = kind_of(join(*dir, name));
        if (kind != Kind::Missing && kind != Kind::NotDir) return Presence::Unsure;
      }
      return Presence::Absent;
    }
    for (std::string_view own : {"refs/bisect/", "refs/worktree/", "refs/rewritten/"})
      if (name.starts_with(own)) return Presence::Unsure;
    auto path = join(common_, name);
    switch (kind_of(path)) {
      case Kind::NotDir: return Presence::Absent;  // git looks no further, not even in packed-refs
      case Kind::Missing:
      case Kind::Dir: break;
      case Kind::File: {
        std::string text;
        if (read_file(path, 4096, text) != Read::Ok) return Presence::Unsure;
        if (text.size() >= 40 && hex_id(std::string_view(text).substr(0, 40)) &&
            (text.size() == 40 || g_space(text[40])))
          return Presence::Present;
        return Presence::Unsure;
      }
      default: return Presence::Unsure;
    }
    return std::binary_search(packed_.begin(), packed_.end(), std::string_view(name)) ? Presence::Present
                                                                                      : Presence::Absent;
  }

 private:
  std::string gitdir_, common_;
  std::string packed_text_;
  std::vector<std::string_view> packed_;
};

// The ref_rev_parse_rules, as prefix and suffix around the short name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kRules = {{{"", ""},
                                                                                  {"refs/", ""},
                                                                                  {"refs/tags/", ""},
                                                                                  {"refs/heads/", ""},
                                                                                  {"refs/remotes/", ""},
                                                                                  {"refs/remotes/", "/HEAD"}}};

std::string apply_rule(std::size_t i, std::string_view short_name) {
  return std::string(kRules[i].first) + std::string(short_name) + std::string(kRules[i].second);
}

// shorten_unambiguous_ref in its strict form (core.warnAmbiguousRefs on):
// the shortest form that no other rule resolves, else the full name.
std::expected<std::string, std::string> shorten_ref(const RefStore& refs, const std::string& full) {
  for (std::size_t i = kRules.size() - 1; i > 0; --i) {
    auto [pre, suf] = kRules[i];
    if (!full.starts_with(pre) || !std::string_view(full).substr(pre.size()).ends_with(suf)) continue;
    if (full.size() <= pre.size() + suf.size()) continue;
    std::string_view short_name = std::string_view(full).substr(pre.size(), full.size() - pre.size() - suf.size());
    bool ambiguous = false;
    for (std::size_t j = 0; j < kRules.size() && !ambiguous; ++j) {
      if (j == i) continue;
      switch (refs.presence(apply_rule(j, short_name))) {
        case Presence::Absent: break;
        case Presence::Present: ambiguous = true; break;
        case Presence::Unsure: return Doubt("ref " + apply_rule(j, short_name));
      }
    }
    if (!ambiguous) return std::string(short_name);
  }
  return full;
}

// What `git rev-parse --abbrev-ref HEAD` prints.
std::expected<std::string, std::string> abbreviated_head(const std::string& gitdir, const std::string& common) {
  RefStore refs(gitdir, common);
  if (auto p = refs.load_packed(); !p) return Doubt(p.error());
  // "HEAD" must name one ref only, or git prints nothing.
  for (std::size_t j = 1; j < kRules.size(); ++j)
    if (refs.presence(apply_rule(j, "HEAD")) != Presence::Absent) return Doubt("ref " + apply_rule(j, "HEAD"));
  auto path = join(gitdir, "HEAD");
  if (kind_of(path) != Kind::File) return Doubt("HEAD is not a plain file");
  std::string text;
  if (read_file(path, 4096, text) != Read::Ok) return Doubt("unreadable HEAD");
  // As git reads a loose ref: white space at the end dropped, "ref:" and any
  // white space before a symbolic ref's target, an object id ending the
  // text or followed by white space.
  if (text.find('\0') != std::string::npos) return Doubt("HEAD");
  std::string_view t = text;
  while (!t.empty() && g_space(t.back())) t.remove_suffix(1);
  if (t.size() >= 40 && hex_id(t.substr(0, 40)) && (t.size() == 40 || g_space(t[40]))) return "HEAD";
  if (!t.starts_with("ref:")) return Doubt("HEAD");
  t.remove_prefix(4);
  while (!t.empty() && g_space(t.front())) t.remove_prefix(1);
  if (!t.starts_with("refs/heads/")) return Doubt("HEAD");
  std::string target(t);
  if (!valid_refname(target)) return Doubt("HEAD target");
  switch (refs.presence(target)) {
    case Presence::Absent: return "HEAD";  // unborn: git echoes the argument
    case Presence::Unsure: return Doubt("ref " + target);
    case Presence::Present: break;
  }
  return shorten_ref(refs, target);
}

// ---------------------------------------------------------------------------
// Remotes, as `git remote -v` lists them.

// The insteadOf texts, found by the longest that starts a URL. Texts are kept
// by length and a hash of their bytes, and a URL's prefixes are hashed in one
// pass, so a URL costs its own length however many texts there are.
class PrefixTable {
 public:
  PrefixTable() {
    std::random_device rd;
    base_ = (static_cast<std::uint64_t>(rd()) << 20 | rd()) % (kMod - 256) + 256;
  }
  // The first of equal texts stays.
  void add(std::string_view text, const std::string* base) {
    auto& bucket = texts_[hash_of(text)];
    for (const auto& t : bucket)
      if (t.text == text) return;
    bucket.push_back({text, base});
    if (lengths_.size() <= text.size()) lengths_.resize(text.size() + 1);
    lengths_[text.size()] = true;
  }
  bool empty() const { return texts_.empty(); }
  // The length of the longest text that starts url, and its base.
  std::optional<std::pair<std::size_t, const std::string*>> longest(std::string_view url) const {
    std::size_t top = std::min(url.size(), lengths_.empty() ? 0 : lengths_.size() - 1);
    prefix_.assign(1, 0);
    for (std::size_t i = 0; i < top; ++i) prefix_.push_back(step(prefix_.back(), url[i]));
    for (std::size_t len = top + 1; len-- > 0;) {
      if (!lengths_[len]) continue;
      auto it = texts_.find(mix(prefix_[len], len));
      if (it == texts_.end()) continue;
      for (const auto& t : it->second)
        if (url.substr(0, len) == t.text) return std::pair(len, t.base);
    }
    return std::nullopt;
  }

 private:
  static constexpr std::uint64_t kMod = (std::uint64_t{1} << 61) - 1;
  struct Text {
    std::string_view text;
    const std::string* base;
  };
  std::uint64_t step(std::uint64_t h, char c) const {
    auto m = static_cast<unsigned __int128>(h) * base_ + static_cast<unsigned char>(c) + 1;
    return static_cast<std::uint64_t>(m % kMod);
  }
  static std::uint64_t mix(std::uint64_t h, std::size_t len) { return h ^ (len * 0x9e3779b97f4a7c15u); }
  std::uint64_t hash_of(std::string_view text) const {
    std::uint64_t h = 0;
    for (char c : text) h = step(h, c);
    return mix(h, text.size());
  }
  std::uint64_t base_;
  std::unordered_map<std::uint64_t, std::vector<Text>> texts_;
  std::vector<bool> lengths_;
  mutable std::vector<std::uint64_t> prefix_;
};

std::vector<GitRemoteEntry> remotes_of(const std::vector<GitConfigEntry>& config) {
  struct Rewrite {
    std::string base;
    std::vector<std::string_view> instead_of;
  };
  // By name, so that each key costs one look-up however many remotes there are.
  std::unordered_map<std::string_view, std::optional<std::string_view>> remotes;  // the first URL
  std::unordered_map<std::string_view, Rewrite> rewrites;
  std::vector<const Rewrite*> rewrite_order;
  for (const auto& e : config) {
    auto k = split_key(e.key);
    if (!k.sub) continue;
    if (k.section == "url" && k.name == "insteadof" && e.value) {
      auto [it, added] = rewrites.try_emplace(*k.sub, Rewrite{std::string(*k.sub), {}});
      if (added) rewrite_order.push_back(&it->second);
      it->second.instead_of.push_back(*e.value);
    } else if (k.section == "remote") {
      // Any key of the subsection makes the remote, with or without a URL.
      auto& url = remotes[*k.sub];
      if (k.name == "url" && e.value && !url) url = *e.value;
    }
  }
  // The longest matching insteadOf wins; of equal ones, the first base in reading order.
  PrefixTable table;
  for (const auto* r : rewrite_order)
    for (auto from : r->instead_of) table.add(from, &r->base);
  auto alias = [&](std::string_view url) {
    auto hit = table.empty() ? std::nullopt : table.longest(url);
    return hit ? *hit->second + std::string(url.substr(hit->first)) : std::string(url);
  };
  std::vector<GitRemoteEntry> out;
  out.reserve(remotes.size());
  for (const auto& [name, url] : remotes)
    out.push_back({std::string(name), url ? std::optional(alias(*url)) : std::nullopt});
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return out;
}

// ---------------------------------------------------------------------------
// The environment.

class Env {
 public:
  explicit Env(const std::vector<std::string>& entries) : entries_(entries) {}
  std::optional<std::string> get(std::string_view name) const {
    for (const auto& e : entries_)
      if (e.size() > name.size() && e.starts_with(name) && e[name.size()] == '=') return e.substr(name.size() + 1);
    return std::nullopt;
  }
  // The first GIT_ variable that may change what git sees.
  std::optional<std::string> unhandled_git_variable() const {
    static constexpr std::string_view harmless[] = {"GIT_CONFIG_NOSYSTEM",
                                                    "GIT_TERMINAL_PROMPT",
                                                    "GIT_ASKPASS",
                                                    "GIT_EDITOR",
                                                    "GIT_SEQUENCE_EDITOR",
                                                    "GIT_PAGER",
                                                    "GIT_SSH",
                                                    "GIT_SSH_COMMAND",
                                                    "GIT_SSH_VARIANT",
                                                    "GIT_AUTHOR_NAME",
                                                    "GIT_AUTHOR_EMAIL",
                                                    "GIT_AUTHOR_DATE",
                                                    "GIT_COMMITTER_NAME",
                                                    "GIT_COMMITTER_EMAIL",
                                                    "GIT_COMMITTER_DATE",
                                                    "GIT_MERGE_AUTOEDIT",
                                                    "GIT_MERGE_VERBOSITY",
                                                    "GIT_HTTP_USER_AGENT",
                                                    "GIT_SSL_NO_VERIFY",
                                                    "GIT_SSL_CAINFO",
                                                    "GIT_SSL_CAPATH",
                                                    "GIT_ALLOW_PROTOCOL",
                                                    "GIT_PROTOCOL_FROM_USER"};
    for (const auto& e : entries_) {
      if (!e.starts_with("GIT_")) continue;
      std::string_view name = std::string_view(e).substr(0, e.find('='));
      if (std::find(std::begin(harmless), std::end(harmless), name) != std::end(harmless)) continue;
      if (name.starts_with("GIT_PS1_") || name.starts_with("GIT_LFS_")) continue;
      return std::string(name);
    }
    return std::nullopt;
  }

 private:
  const std::vector<std::string>& entries_;
};

// Reads one configuration file into `into`; absent files add nothing.
std::expected<void, std::string> read_config_file(const std::string& path, bool denied_is_absent,
                                                  std::vector<GitConfigEntry>& into) {
  std::string text;
  switch (read_file(path, kConfigLimit, text)) {
    case Read::Absent: return {};
    case Read::Denied:
      if (denied_is_absent) return {};
      return Doubt("unreadable " + path);
    case Read::Failed: return Doubt("unreadable " + path);
    case Read::Ok: break;
  }
  if (text.find('\0') != std::string::npos) return Doubt("NUL byte in " + path);
  auto entries = parse_git_config(text);
  if (!entries) return Doubt(entries.error() + " in " + path);
  into.insert(into.end(), std::make_move_iterator(entries->begin()), std::make_move_iterator(entries->end()));
  return {};
}

// The ownership rule git applies before it trusts a discovered repository.
bool owned(const std::string& path, unsigned euid) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && st.st_uid == euid;
}

// git's safe.directory check, in its order: the `.git` file, the work tree,
// the git directory (an empty path is not there to check).
std::optional<std::string> foreign(const std::string& gitfile, const std::string& worktree, const std::string& gitdir,
                                   unsigned euid) {
  if (!gitfile.empty() && !owned(gitfile, euid)) return "gitfile owned by another user";
  if (!worktree.empty() && !owned(worktree, euid)) return "work tree owned by another user";
  if (!owned(gitdir, euid)) return "git directory owned by another user";
  return std::nullopt;
}

struct Found {
  std::string gitdir;
};

// Discovery upward from the directory, as setup_git_directory_gently walks:
// "<dir>/.git" (file or folder), then "<dir>" itself as a git directory,
// then the parent, never past a change of file system. None: no repository.
std::expected<std::optional<Found>, std::string> discover(const std::string& cwd, unsigned euid) {
  if (cwd.empty() || cwd.front() != '/') return Doubt("relative directory");
  struct stat st0 {};
  if (::stat(cwd.c_str(), &st0) != 0) return Doubt("cannot stat " + cwd);
  std::string dir = cwd;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  for (;;) {
    auto dotgit = join(dir, ".git");
    switch (kind_of(dotgit)) {
      case Kind::Missing:
      case Kind::NotDir: break;
      case Kind::File: {
        std::string text;
        if (read_file(dotgit, kSmallLimit, text) != Read::Ok) return Doubt("unreadable " + dotgit);
        if (!text.starts_with("gitdir: ")) return Doubt("invalid gitfile " + dotgit);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (text.size() < 9) return Doubt("invalid gitfile " + dotgit);
        std::string target = text.substr(8);
        if (target.front() != '/') target = join(dir, target);
        auto ok = is_git_directory(target);
        if (!ok) return Doubt(ok.error());
        if (!*ok) return Doubt("gitfile names no repository: " + dotgit);
        auto real = real_path(target);
        if (!real) return Doubt("gitfile target " + target);
        if (auto d = foreign(dotgit, dir, *real, euid)) return Doubt(*d);
        return Found{*real};
      }
      case Kind::Dir: {
        auto ok = is_git_directory(dotgit);
        if (!ok) return Doubt(ok.error());
        // git would look further up past a broken .git folder.
        if (!*ok) return Doubt("not a git directory: " + dotgit);
        if (auto d = foreign("", dir, dotgit, euid)) return Doubt(*d);
        return Found{dotgit};
      }
      default: return Doubt("unusual " + dotgit);
    }
    auto bare = is_git_directory(dir);
    if (!bare) return Doubt(bare.error());
    if (*bare) {
      if (auto d = foreign("", "", dir, euid)) return Doubt(*d);
      return Found{dir};
    }
    if (dir == "/") return std::optional<Found>();
    auto slash = dir.rfind('/');
    dir = slash == 0 ? "/" : dir.substr(0, slash);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return Doubt("cannot stat " + dir);
    if (st.st_dev != st0.st_dev) return std::optional<Found>();  // git stops at a mount point
  }
}

bool folder_has_entries(const std::string& path) {
  DIR* d = ::opendir(path.c_str());
  if (!d) return false;
  bool any = false;
  while (auto* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") {
      any = true;
      break;
    }
  }
  ::closedir(d);
  return any;
}

}  // namespace

std::expected<std::vector<GitConfigEntry>, std::string> parse_git_config(std::string_view text) {
  return ConfigParser(text).run();
}

std::optional<std::string> GitFileFacts::config_get(std::string_view key) const {
  auto k = canonical_key(key);
  if (!k) return std::nullopt;
  for (auto it = config.rbegin(); it != config.rend(); ++it)
    if (it->key == *k) return it->value.value_or("");
  return std::nullopt;
}

GitFilesInput GitFilesInput::from_process() {
  GitFilesInput in;
  char buf[PATH_MAX];
  if (::getcwd(buf, sizeof buf)) in.cwd = buf;
  for (char** e = environ; e && *e; ++e) in.env.emplace_back(*e);
  in.euid = ::geteuid();
  return in;
}

std::expected<GitFileFacts, std::string> read_git_files(const GitFilesInput& in) {
  Env env(in.env);
  if (auto v = env.unhandled_git_variable()) return Doubt("environment " + *v);

  bool read_system = true;
  if (auto v = env.get("GIT_CONFIG_NOSYSTEM")) {
    auto b = parse_bool(*v);
    if (!b) return Doubt("GIT_CONFIG_NOSYSTEM");
    read_system = !*b;
  }
  auto home = env.get("HOME");
  auto xdg = env.get("XDG_CONFIG_HOME");
  // git reads a relative one from the top of the work tree, where it has moved by then.
  for (const auto* dir : {&home, &xdg})
    if (*dir && !(*dir)->empty() && (*dir)->front() != '/') return Doubt("relative HOME or XDG_CONFIG_HOME");

  GitFileFacts facts;
  if (read_system)
    if (auto r = read_config_file(in.system_config, false, facts.config); !r) return Doubt(r.error());
  std::optional<std::string> xdg_file;
  if (xdg && !xdg->empty()) xdg_file = *xdg + "/git/config";
  else if (home) xdg_file = *home + "/.config/git/config";
  if (xdg_file)
    if (auto r = read_config_file(*xdg_file, true, facts.config); !r) return Doubt(r.error());
  if (home)
    if (auto r = read_config_file(*home + "/.gitconfig", true, facts.config); !r) return Doubt(r.error());

  auto found = discover(in.cwd, in.euid);
  if (!found) return Doubt(found.error());
  std::optional<std::string> common;
  if (*found) {
    auto c = common_dir((*found)->gitdir);
    if (!c) return Doubt(c.error());
    common = *c;
    std::vector<GitConfigEntry> local;
    if (auto r = read_config_file(join(*common, "config"), false, local); !r) return Doubt(r.error());
    // The repository format and the work tree are the repository file's own.
    std::optional<std::int64_t> version;
    bool object_format = false;
    std::optional<std::string> worktree;
    for (const auto& e : local) {
      if (e.key == "core.repositoryformatversion") version = parse_int(e.value);
      else if (e.key == "extensions.objectformat") object_format = true;
      else if (e.key == "core.worktree" && e.value) worktree = e.value;
    }
    // git takes any version up to 1, a negative one as well.
    if (version && *version > 1) return Doubt("repository format version");
    // An extension only version 1 knows makes git refuse a version 0 repository.
    if (object_format && version.value_or(0) != 1) return Doubt("object format below repository format version 1");
    if (worktree) {
      // git moves into it (a relative one from the git directory) and stops where it cannot.
      if ((*found)->gitdir != *common) return Doubt("core.worktree of a linked worktree");
      auto dir = worktree->starts_with('/') ? *worktree : join((*found)->gitdir, *worktree);
      struct stat st {};
      if (worktree->empty() || ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
          ::access(dir.c_str(), X_OK) != 0)
        return Doubt("core.worktree " + dir);
    }
    facts.config.insert(facts.config.end(), local.begin(), local.end());
    // Remotes and branches kept in files of their own are git's to read.
    if (folder_has_entries(join(*common, "remotes")) || folder_has_entries(join(*common, "branches")))
      return Doubt("remotes kept outside the configuration");
  }
  for (const auto& e : facts.config)
    if (auto d = doubt_about(e, home.has_value())) return Doubt(*d);

  if (!*found) return facts;
  facts.in_repo = true;
  auto head = abbreviated_head((*found)->gitdir, *common);
  if (!head) return Doubt(head.error());
  facts.head = std::move(*head);
  facts.remotes = remotes_of(facts.config);
  return facts;
}

}  // namespace quarn::core
