#include "core/git_files_refs.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "core/git_files_gitdir.h"
#include "core/git_files_syntax.h"

namespace quarn::core::git_files_detail {
namespace {

// Larger ref lists are git's to search (it maps and bisects them).
constexpr std::size_t kPackedRefsLimit = 4u << 20;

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

}  // namespace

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

}  // namespace quarn::core::git_files_detail
