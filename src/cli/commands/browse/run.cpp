// browse: turns a target (number, commit, path, raw sub-path) into a web page
// of the current repository and opens it, or prints it with --no-browser.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <future>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "api/client/client.h"
#include "api/client/error.h"
#include "api/client/encode.h"
#include "json/value.h"
#include "cli/commands/browse/args.h"
#include "cli/handlers.h"
#include "core/context.h"
#include "core/git.h"
#include "util/error.h"
#include "util/text.h"

namespace quarn::cli {

namespace qapi = ::quarn::api;

namespace browse_detail {

struct PathTarget {
  std::string path;
  // Either empty or a complete fragment including its "#", so callers append it without a
  // separator.
  std::string anchor;
};


// Percent-encodes byte by byte but keeps slashes, so a path stays a path: "a b/c#1" becomes
// "a%20b/c%231". UTF-8 text is escaped one byte at a time.
std::string encode_segments(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned matters here: a signed byte above 127 would be negative, and c >> 4 would index
  // outside hex.
  for (unsigned char c : text) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '_' || c == '~' || c == '/';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

static bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Zero, overflow and non-digits give nullopt, so such targets go on to the later checks in
// sub_path; "007" gives 7.
std::optional<int64_t> parse_number_target(std::string_view t) {
  if (!all_digits(t)) return std::nullopt;
  int64_t v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size() || v < 1) return std::nullopt;
  return v;
}

// Needs at least one letter among 7 to 40 hex characters, which keeps plain digits out. "defaced"
// counts as a commit even if a file has that name; "./defaced" is treated as a path because of its
// dot and slash.
bool is_commit_sha(std::string_view t) {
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

// Looks at what follows the last colon: "a.cpp:10-20" gives path "a.cpp" and anchor "#L10-L20",
// and "a.cpp:7" gives "#L7". Other suffixes, as in "a:b", stay part of the path, while a bare
// trailing colon is dropped.
PathTarget split_line_suffix(std::string_view target) {
  PathTarget r{std::string(target), ""};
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

// Strips leading "./" and "/" in any mix, then trailing slashes: ".//src/" becomes "src". An empty
// result stands for the repository root.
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

}  // namespace browse_detail

namespace {

using namespace browse_detail;

// rest is inserted as given, so callers must encode it first.
std::string repo_url(const qapi::ApiClient& client, const std::string& repo, std::string_view rest) {
  return fmt::format("{}/{}/{}", client.base_url, qapi::encode_path_param(repo, qapi::SegmentKind::Multi, "repo"), rest);
}

// Tells issues and pull requests apart by asking for both at once. The issue wins if both exist.
// Only a NotFound lets the next answer count; another failure is passed on rather than reported as
// a missing number.
std::string resolve_number(core::Context& ctx, int64_t number) {
  auto& client = ctx.client();
  std::string repo = ctx.repo();
  // Both lookups run to completion before either answer is judged.
  auto issue = std::async(std::launch::async, [&] {
    qapi::get_json<json::Value>(client, repo_url(client, repo, fmt::format("-/issues/{}", number)));
  });
  auto pull = std::async(std::launch::async, [&] {
    qapi::get_json<json::Value>(client, repo_url(client, repo, fmt::format("-/pulls/{}", number)));
  });
  std::exception_ptr issue_err, pull_err;
  // Each get has its own catch, so a failed issue lookup doesn't skip collecting the pull result.
  try { issue.get(); } catch (...) { issue_err = std::current_exception(); }
  try { pull.get(); } catch (...) { pull_err = std::current_exception(); }

  if (!issue_err) return fmt::format("-/issues/{}", number);
  try {
    // Rethrowing is how the stored exception's type is inspected; types other than ApiError leave
    // the function from here.
    std::rethrow_exception(issue_err);
  } catch (const qapi::ApiError& e) {
    if (!e.is(qapi::ApiError::Kind::NotFound)) throw;
  }
  if (!pull_err) return fmt::format("-/pulls/{}", number);
  try {
    std::rethrow_exception(pull_err);
  } catch (const qapi::ApiError& e) {
    if (!e.is(qapi::ApiError::Kind::NotFound)) throw;
  }
  throw Error(fmt::format("仓库 {} 中未找到编号为 {} 的 Issue 或 PR", repo, number));
}

// Order of preference: --commit, --branch, the checked-out branch, the server's head name, and
// last the literal "HEAD".
std::string resolve_ref(core::Context& ctx, const browse::BrowseArgs& args) {
  if (args.commit) return *args.commit;
  if (args.branch) return *args.branch;
  if (auto& remote = ctx.git_remote()) {
    try {
      // The local branch means something only if the checkout's remote is the repository being
      // browsed.
      if (ctx.repo() == remote->path) {
        std::string branch = core::git_current_branch();
        if (!branch.empty() && branch != "HEAD") return branch;
      }
    } catch (const std::exception&) {
      // No current branch: fall back to the default branch below.
    }
  }
  auto& client = ctx.client();
  std::string repo = ctx.repo();
  try {
    auto head = qapi::get_json<json::Value>(client, repo_url(client, repo, "-/git/head"));
    if (auto* name = head.find("name"); name && name->is_string()) return name->as_string();
  } catch (const qapi::ApiError&) {
  }
  return "HEAD";
}

// Flags and spelling decide first, since blame or a line anchor implies a file and a trailing
// slash a directory; only a plain path costs a contents request.
std::string resolve_path(core::Context& ctx, const browse::BrowseArgs& args, std::string_view target) {
  auto split = split_line_suffix(target);
  std::string path = normalize_path(split.path);
  std::string ref = resolve_ref(ctx, args);
  std::string eref = encode_segments(ref);
  if (path.empty()) return fmt::format("-/tree/{}", eref);
  std::string epath = encode_segments(path);
  if (args.blame) return fmt::format("-/blame/{}/{}{}", eref, epath, split.anchor);
  if (!split.anchor.empty()) return fmt::format("-/blob/{}/{}{}", eref, epath, split.anchor);
  // Tests split.path because normalize_path has already removed the slash from path.
  if (split.path.ends_with("/")) return fmt::format("-/tree/{}/{}", eref, epath);
  std::string kind = "blob";
  try {
    auto& client = ctx.client();
    std::string repo = ctx.repo();
    std::string url = qapi::with_query(repo_url(client, repo, "-/git/contents/" + epath),
                                       qapi::form_encode({{"ref", ref}}));
    auto content = qapi::get_json<json::Value>(client, url);
    if (auto* type = content.find("type"); type && type->is_string() && type->as_string() == "tree") kind = "tree";
  } catch (const std::exception&) {
    // Lookup failures only mean "not a directory".
  }
  return fmt::format("-/{}/{}/{}", kind, eref, epath);
}

// nullopt means the repository's home page. The order of the tests matters: a raw "-/" path first,
// then numbers, then hex words, and what remains is a path. Blame is refused for the first three
// before a request is made.
std::optional<std::string> sub_path(core::Context& ctx, const browse::BrowseArgs& args) {
  if (args.settings) return "-/settings";
  if (args.releases) return "-/releases";
  if (args.wiki) return "-/wiki";
  if (args.builds) return "-/build/logs";
  std::string target = args.target ? std::string(util::trim_unicode_space(*args.target)) : std::string();
  if (target.empty()) return std::nullopt;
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

}  // namespace

// With --no-browser the URL is the only text this function writes to stdout, so a script can read
// it; otherwise the progress line goes to stderr.
void run_browse_command(core::Context& ctx, const browse::BrowseArgs& args) {
  auto sub = sub_path(ctx, args);
  std::string url = sub ? ctx.web_url(std::string_view(*sub)) : ctx.web_url();
  if (args.no_browser) {
    std::fputs((url + "\n").c_str(), stdout);
    std::fflush(stdout);
    return;
  }
  std::fputs(fmt::format("正在打开 {}\n", url).c_str(), stderr);
  ctx.open_in_browser(url);
}

}  // namespace quarn::cli
