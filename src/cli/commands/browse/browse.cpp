// quarnctl browse: turns a target (number, commit, path, raw sub-path) into a
// web page of the current repository and opens it, or prints it with
// --no-browser.
#include <charconv>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "api/client/error.h"
#include "api/ops/browse_extra.h"
#include "api/ops/git.h"
#include "cli/commands/shared/run_together.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "core/git.h"
#include "util/error.h"
#include "util/text.h"

namespace quarn::cli {
namespace {

using namespace defs;

// The page flags and the target exclude one another, which the conflicts in define_browse()
// declare; sub_path() relies on that and does not check again.
struct BrowseArgs {
  std::optional<std::string> target;
  std::optional<std::string> branch;
  std::optional<std::string> commit;
  bool no_browser = false;
  bool settings = false;
  bool releases = false;
  bool wiki = false;
  bool builds = false;
  bool blame = false;
};

// The path is not yet normalized. The anchor is either empty or complete with its "#L".
struct PathTarget {
  std::string path;
  std::string anchor;
};

// Segments of a web path: unreserved characters and "/" kept, every other byte %XX.
std::string encode_segments(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // The byte must be unsigned: a negative char would give a negative index into hex below.
  for (unsigned char c : text) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '_' || c == '~' || c == '/';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High half first, then low: a space is 0x20 and becomes "%20". A multi-byte character
      // becomes one group per byte.
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Empty text is not a number, which also rejects a range with one end missing, such as "10-".
bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Accepts 1 up to the largest signed 64-bit value. "0" and longer numbers give none and, having no
// letter, end up being treated as paths.
std::optional<std::int64_t> parse_number_target(std::string_view t) {
  if (!all_digits(t)) return std::nullopt;
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size() || v < 1) return std::nullopt;
  return v;
}

// 7 to 40 hex digits with at least one letter (all digits is a number).
bool is_commit_sha(std::string_view t) {
  // "deadbee" passes and "1234567" does not. A file with such a name can still be reached as
  // "./deadbee", since the dot is no hex digit.
  if (t.size() < 7 || t.size() > 40) return false;
  bool letter = false;
  for (char c : t) {
    bool digit = c >= '0' && c <= '9';
    bool hexletter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit && !hexletter) return false;
    letter = letter || hexletter;
  }
  return letter;
}

// "path:N" and "path:N-M" become line anchors; "path:" drops the colon.
PathTarget split_line_suffix(std::string_view target) {
  PathTarget r{std::string(target), ""};
  // The last colon is used, so earlier colons stay in the path. If what follows is not a line
  // number or range, the whole target is kept as the path.
  auto colon = target.rfind(':');
  if (colon == std::string_view::npos) return r;
  std::string_view before = target.substr(0, colon);
  std::string_view s = target.substr(colon + 1);
  if (s.empty()) {
    r.path = std::string(before);
    return r;
  }
  auto dash = s.find('-');
  if (dash != std::string_view::npos) {
    auto a = s.substr(0, dash), b = s.substr(dash + 1);
    // Both ends must be digits: "a.cpp:10-20" gives "a.cpp" and "#L10-L20", while "a.cpp:10-"
    // stays whole. The order of the two numbers is not checked.
    if (all_digits(a) && all_digits(b)) {
      r.path = std::string(before);
      r.anchor = fmt::format("#L{}-L{}", a, b);
    }
    return r;
  }
  if (all_digits(s)) {
    r.path = std::string(before);
    r.anchor = fmt::format("#L{}", s);
  }
  return r;
}

// Removes any mix of leading "./" and "/" and all trailing slashes: ".//./a/" becomes "a". An
// empty result means the root of the repository. Parts such as ".." are left alone.
std::string normalize_path(std::string_view p) {
  for (;;) {
    if (p.starts_with("./")) p.remove_prefix(2);
    else if (p.starts_with("/")) p.remove_prefix(1);
    else break;
  }
  while (p.ends_with("/")) p.remove_suffix(1);
  if (p == ".") return {};
  return std::string(p);
}

// True for a lookup the platform answered with "not found".
bool not_found(const std::exception_ptr& e) {
  try {
    // Rethrowing is the way to learn the type of a stored exception. The pointer must not be null,
    // so callers test that first.
    std::rethrow_exception(e);
  } catch (const api::ApiError& a) {
    return a.is(api::ApiError::Kind::NotFound);
  } catch (...) {
    return false;
  }
}

// Finds out whether a number is an issue or a pull request by asking for both. The issue answer is
// judged first.
std::string resolve_number(const Context& ctx, std::int64_t number) {
  auto& client = ctx.client();
  std::string repo = ctx.repo();
  // Both lookups run to completion before either answer is judged.
  const auto failed = shared::run_together(
      {[&] { api::probe_issue(client, repo, number); }, [&] { api::probe_pull(client, repo, number); }});
  // The results are in the order of the tasks, and a null entry means that lookup succeeded.
  const std::exception_ptr issue_err = failed[0], pull_err = failed[1];

  if (!issue_err) return fmt::format("-/issues/{}", number);
  // Any other failure, such as a lost connection, says nothing about whether the issue exists, so
  // it is raised even when the pull request was found.
  if (!not_found(issue_err)) std::rethrow_exception(issue_err);
  if (!pull_err) return fmt::format("-/pulls/{}", number);
  if (!not_found(pull_err)) std::rethrow_exception(pull_err);
  throw Error(fmt::format("仓库 {} 中未找到编号为 {} 的 Issue 或 PR", repo, number));
}

// Tries the most explicit source first: commit, branch, the checked-out branch, the default branch
// of the platform, and last the plain "HEAD".
std::string resolve_ref(const Context& ctx, const BrowseArgs& args) {
  if (args.commit) return *args.commit;
  if (args.branch) return *args.branch;
  if (auto& remote = ctx.git_remote()) {
    try {
      // The local branch means something only when the working copy belongs to the repository
      // being browsed.
      if (ctx.repo() == remote->path) {
        std::string branch = ctx.git().current_branch();
        // Git reports "HEAD" when no branch is checked out, so that is passed over like an empty
        // name.
        if (!branch.empty() && branch != "HEAD") return branch;
      }
    } catch (const std::exception&) {
      // No current branch: fall back to the default branch below.
    }
  }
  auto& client = ctx.client();
  std::string repo = ctx.repo();
  try {
    // An error answer from the platform is tolerated and leads to "HEAD"; other exceptions pass
    // through.
    if (auto name = api::get_head(client, repo).name) return *name;
  } catch (const api::ApiError&) {}
  return "HEAD";
}

// Decides between the tree, blame and blob pages. The lookup that tells a file from a directory
// comes last, so it is made only when the text leaves the question open.
std::string resolve_path(const Context& ctx, const BrowseArgs& args, std::string_view target) {
  auto split = split_line_suffix(target);
  // The line suffix must go first, otherwise the slash in "src/:" would not be at the end.
  // split.path keeps its trailing slash for the test below.
  std::string path = normalize_path(split.path);
  std::string ref = resolve_ref(ctx, args);
  std::string eref = encode_segments(ref);
  if (path.empty()) return fmt::format("-/tree/{}", eref);
  std::string epath = encode_segments(path);
  if (args.blame) return fmt::format("-/blame/{}/{}{}", eref, epath, split.anchor);
  // A line number implies a file: on branch main, "src/a.cpp:10" gives "-/blob/main/src/a.cpp#L10"
  // without a lookup.
  if (!split.anchor.empty()) return fmt::format("-/blob/{}/{}{}", eref, epath, split.anchor);
  // A slash at the end marks a directory, so "src/" gives "-/tree/main/src".
  if (split.path.ends_with("/")) return fmt::format("-/tree/{}/{}", eref, epath);
  std::string kind = "blob";
  try {
    api::GetContentQuery q;
    q.ref = ref;
    // The lookup takes the plain ref and path; the encoded forms are only for the web address.
    if (api::get_content(ctx.client(), ctx.repo(), path, q).type == "tree") kind = "tree";
  } catch (const std::exception&) {
    // Lookup failures only mean "not a directory".
  }
  return fmt::format("-/{}/{}/{}", kind, eref, epath);
}

// Returns the part after the repository address, or none for its front page. The tests run from
// the most specific form to the least: raw sub-path, number, commit, and then path for whatever
// remains.
std::optional<std::string> sub_path(const Context& ctx, const BrowseArgs& args) {
  if (args.settings) return "-/settings";
  if (args.releases) return "-/releases";
  if (args.wiki) return "-/wiki";
  if (args.builds) return "-/build/logs";
  std::string target = args.target ? std::string(util::trim_unicode_space(*args.target)) : std::string();
  if (target.empty()) return std::nullopt;
  // Passed on as typed, without encoding or a lookup, so it may carry its own query or anchor.
  if (target.starts_with("-/")) {
    if (args.blame) throw Error("--blame 不能与 `-/` 形式的原始子路径同用，请改传文件路径");
    return target;
  }
  if (auto n = parse_number_target(target)) {
    if (args.blame) throw Error("--blame 仅适用于文件路径，不能与 Issue/PR 编号同用");
    return resolve_number(ctx, *n);
  }
  if (is_commit_sha(target)) {
    if (args.blame) throw Error("--blame 仅适用于文件路径，不能与 commit SHA 同用");
    return fmt::format("-/commit/{}", target);
  }
  return resolve_path(ctx, args, target);
}

// The target is resolved before the output is chosen, so --no-browser makes the same lookups and
// can fail in the same ways. Its address goes to standard output, while the notice about opening
// goes to standard error.
void run(Context& ctx, const BrowseArgs& args) {
  auto sub = sub_path(ctx, args);
  std::string url = sub ? ctx.web_url(std::string_view(*sub)) : ctx.web_url();
  if (args.no_browser) {
    ctx.out().print(url + "\n");
    return;
  }
  ctx.err().print("正在打开 {}\n", url);
  ctx.open_in_browser(url);
}

}  // namespace

// Each conflict is declared on both sides, so a new page flag must be added to the lists of the
// others too.
Command define_browse() {
  return Cmd<BrowseArgs>(top_level_command("browse"), run)
      .arg(&BrowseArgs::target, pos("target", "TARGET",
                                    "浏览目标：Issue/PR 编号、commit SHA、文件或目录路径（可带 `:行号` / "
                                    "`:起-止`），或以 `-/` 开头的 raw 子路径")
                                    // A raw sub-path such as "-/wiki" is typed as is; a cluster of
                                    // known letters like "-n" still reads as flags.
                                    .allow_hyphen_values_())
      .arg(&BrowseArgs::branch,
           opt("branch", "BRANCH", "用指定分支解析路径或 commits 列表").short_('b').conflicts({"commit"}))
      .arg(&BrowseArgs::commit,
           opt("commit", "COMMIT", "用指定 commit 解析路径（不与 --branch 同用）").short_('c').conflicts({"branch"}))
      .arg(&BrowseArgs::no_browser, flag("no-browser", "不打开浏览器，仅打印 URL 到 stdout（脚本可消费）").short_('n'))
      .arg(&BrowseArgs::settings, flag("settings", "打开仓库 Settings 页面")
                                      .short_('s')
                                      .conflicts({"releases", "wiki", "builds", "blame", "target"}))
      .arg(&BrowseArgs::releases, flag("releases", "打开 Releases 页面")
                                      .short_('r')
                                      .conflicts({"settings", "wiki", "builds", "blame", "target"}))
      .arg(&BrowseArgs::wiki,
           flag("wiki", "打开 Wiki 页面").short_('w').conflicts({"settings", "releases", "builds", "blame", "target"}))
      .arg(&BrowseArgs::builds, flag("builds", "打开仓库 Builds 页面（构建事件与流水线）")
                                    .short_('a')
                                    .conflicts({"settings", "releases", "wiki", "blame", "target"}))
      .arg(&BrowseArgs::blame, flag("blame", "以 blame 视图打开（必须搭配文件路径使用）")
                                   .conflicts({"settings", "releases", "wiki", "builds"}));
}

}  // namespace quarn::cli
