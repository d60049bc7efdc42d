// quarnctl auth setup-git: registers the program as git's credential helper
// for one host in the global git configuration.
#include <unistd.h>

#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "cli/commands/auth/common.h"
#include "cli/kit/kit.h"
#include "core/git.h"
#include "util/process.h"
#include "util/text.h"

namespace quarn::cli::auth {
namespace {

using namespace defs;

// An absent hostname means the current domain; force allows existing helper entries to be
// replaced.
struct SetupGitArgs {
  std::optional<std::string> hostname;
  bool force = false;
};

// A process ended by a signal has no exit code and gives "None"; an exit with 1 gives "Some(1)".
std::string exit_code_text(const util::ProcessResult& r) {
  if (r.signaled) return "None";
  return fmt::format("Some({})", r.status);
}

// Uses --add because run puts two values under one key; a plain set would replace the first with
// the second. Any result other than success throws.
void git_config_global_add(const std::string& key, const std::string& value) {
  util::SpawnOptions opts;
  opts.argv = {"git", "config", "--global", "--add", key, value};
  opts.capture_stdout = false;
  opts.capture_stderr = false;
  auto r = util::run_process(opts);
  if (!r.ok()) throw Error(fmt::format("git config --global --add {} 失败 (exit code {})", key, exit_code_text(r)));
}

std::string current_exe_path() {
  // readlink writes no terminating zero, so the returned length n marks the end of the path and
  // the buffer is never read as a C string.
  char buf[PATH_MAX + 1];
  ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
  if (n <= 0) throw Error("无法获取当前 quarnctl 二进制路径（这通常意味着系统 /proc/self/exe 异常）");
  return util::repair_utf8(std::string_view(buf, static_cast<std::size_t>(n)));
}

// Git runs a helper value that begins with "!" through the shell, so the path
// is quoted whenever it holds anything beyond plain path characters: a space
// or a shell character in the install path can then neither break the
// command nor run something else.
std::string shell_quote_path(std::string_view path) {
  // An empty path is not plain and comes out as '' so that the shell still sees a word.
  bool plain = !path.empty();
  // Unsigned bytes keep the comparisons right for values above 127. These match no range, so a
  // path with non-ASCII letters is quoted.
  for (unsigned char c : path) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              std::string_view("/._-+,:@%").find(static_cast<char>(c)) != std::string_view::npos;
    plain = plain && ok;
  }
  if (plain) return std::string(path);
  // Inside single quotes only the quote itself is special. It closes the string, adds an escaped
  // quote and reopens: it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : path) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  out += "'";
  return out;
}

// False both when git exits with an error and when it cannot be started, so run can give one
// message for either.
bool git_available() {
  util::SpawnOptions probe;
  probe.argv = {"git", "--version"};
  probe.stdin_null = true;
  try {
    return util::run_process(probe).ok();
  } catch (const std::exception&) {
    return false;
  }
}

// The helper entries already configured for `key`, trimmed, blank ones left out.
std::vector<std::string> helper_entries(const std::string& key) {
  util::SpawnOptions get = core::git_query({"config", "--global", "--get-all", key});
  auto got = util::run_process(get);
  std::vector<std::string> entries;
  // git config also exits with an error when the key has no value, so failure is read as "no
  // entries".
  if (!got.ok()) return entries;
  std::size_t pos = 0;
  // Splits on newlines. For "a\n\nb\n" the blank line is skipped, and after the last newline pos
  // equals the size, find fails and the loop ends with a and b.
  while (pos <= got.out.size()) {
    auto nl = got.out.find('\n', pos);
    std::string line(
        util::trim_unicode_space(got.out.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos)));
    if (!line.empty()) entries.push_back(line);
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  return entries;
}

// Checks for git, refuses to overwrite without --force, removes old entries and then adds two new
// ones. The executable path is resolved before the removal, so a failure there leaves the
// configuration unchanged.
void run(Context& ctx, const SetupGitArgs& args) {
  if (!git_available()) throw Error("未找到 git 命令；请先安装 git 后再运行 `auth setup-git`");
  std::string host = args.hostname ? *args.hostname : ctx.domain();
  // The key is bound to the https form of one host, so helpers for other hosts are not affected.
  std::string key = fmt::format("credential.{}.helper", fmt::format("https://{}", host));

  std::vector<std::string> entries = helper_entries(key);
  // Blank entries were left out of the list, so after one earlier run the count is 1, not 2, and a
  // second run needs --force.
  if (!entries.empty() && !args.force) {
    std::string text = fmt::format("⚠ {} 已存在 {} 个配置：\n", key, entries.size());
    for (auto& e : entries) text += fmt::format("  {}\n", e);
    ctx.err().print(text);
    throw Error(fmt::format("加 -f/--force 覆盖，或先手动 git config --global --unset {}", key));
  }
  std::string value = fmt::format("!{} auth gitcredential", shell_quote_path(current_exe_path()));
  if (!entries.empty()) {
    util::SpawnOptions unset;
    unset.argv = {"git", "config", "--global", "--unset-all", key};
    unset.capture_stdout = false;
    unset.capture_stderr = false;
    auto r = util::run_process(unset);
    // Exit code 5 from git config means there was nothing to unset, which is the wanted state. The
    // signal test keeps a killed process from passing as that case.
    if (!r.ok() && !(r.status == 5 && !r.signaled))
      throw Error(fmt::format("git config --global --unset-all {} 失败 (exit code {})", key, exit_code_text(r)));
  }
  // The empty entry first clears helpers inherited from other configuration files.
  git_config_global_add(key, "");
  // Must follow the empty entry: git reads the values in order, and an empty one after this would
  // clear it again.
  git_config_global_add(key, value);
  ctx.err().print("✓ 已配置 git credential helper：{}\n", key);
  ctx.err().print("现在 git clone / push {} 上的仓库时会自动使用 quarnctl 的 token\n", host);
  ctx.err().print("如需撤销：git config --global --unset-all {}\n", key);
}

}  // namespace

// The hostname help text is built at run time so that it names the default domain set at build
// time.
Command setup_git_command() {
  return Cmd<SetupGitArgs>("setup-git", run)
      .section_("all", 7)
      .about_("配置 git credential helper 使用 quarnctl token让 git push/clone 免交互")
      .arg(&SetupGitArgs::hostname,
           opt("hostname", "HOST",
               fmt::format("指定 hostname（默认当前 `--domain` 值，默认 `{}`）", ::quarn::build::default_domain))
               .short_('H'))
      .arg(&SetupGitArgs::force, flag("force", "强制覆盖已有 helper 配置（默认有 helper 时拒绝）").short_('f'));
}

}  // namespace quarn::cli::auth
