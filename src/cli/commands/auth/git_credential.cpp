// The git credential helper: `auth setup-git` registers the program in the
// global git configuration and `auth gitcredential` answers git's requests.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <limits.h>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "cli/commands/auth/args.h"
#include "cli/commands/auth/common.h"
#include "core/context.h"
#include "core/token.h"
#include "util/error.h"
#include "util/process.h"
#include "util/text.h"

namespace quarn::cli::auth_detail {

namespace {

// Gives `Some(1)` for an exit with status 1 and `None` when a signal ended the process, since
// there is no exit status then.
std::string exit_code_text(const util::ProcessResult& r) {
  if (r.signaled) return "None";
  return fmt::format("Some({})", r.status);
}

// --add appends and leaves existing values of the key in place. run_setup_git depends on this, as
// it writes two values under one key.
void git_config_global_add(const std::string& key, const std::string& value) {
  util::SpawnOptions opts;
  opts.argv = {"git", "config", "--global", "--add", key, value};
  opts.capture_stdout = false;
  opts.capture_stderr = false;
  auto r = util::run_process(opts);
  if (!r.ok()) throw Error(fmt::format("git config --global --add {} 失败 (exit code {})", key, exit_code_text(r)));
}

std::string current_exe_path() {
  char buf[PATH_MAX + 1];
  // readlink does not terminate the text with a zero byte, so the returned length alone marks its
  // end.
  ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
  if (n <= 0) throw Error("无法获取当前 quarnctl 二进制路径（这通常意味着系统 /proc/self/exe 异常）");
  return util::repair_utf8(std::string_view(buf, static_cast<std::size_t>(n)));
}

// Reads git's `key=value` lines up to a blank line or the end of input. A key that occurs twice
// keeps its last value, and a line without `=` is skipped.
std::map<std::string, std::string> read_credential_input() {
  std::map<std::string, std::string> kv;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    // Only the first `=` separates, so `path=a=b` gives the key `path` and the value `a=b`.
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    kv[line.substr(0, eq)] = line.substr(eq + 1);
  }
  // Reaching the end of input is normal and sets no bad bit; only a real read error throws.
  if (std::cin.bad()) throw Error("读取标准输入失败");
  return kv;
}

// The explicit length 3 keeps the zero byte in the set; without it the view would stop after the
// line feed.
bool has_line_break(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

}  // namespace

// Git runs a helper value that begins with "!" through the shell, so the path
// is quoted whenever it holds anything beyond plain path characters: a space
// or a shell character in the install path can then neither break the
// command nor run something else.
std::string shell_quote_path(std::string_view path) {
  // An empty path does not count as plain, so it comes out as a quoted pair instead of vanishing
  // from the command.
  bool plain = !path.empty();
  for (unsigned char c : path) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              std::string_view("/._-+,:@%").find(static_cast<char>(c)) != std::string_view::npos;
    plain = plain && ok;
  }
  if (plain) return std::string(path);
  std::string out = "'";
  for (char c : path) {
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
    // and a new quote opened: `it's` becomes `'it'\''s'`.
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  out += "'";
  return out;
}

// Checks for git, reads the helpers already set for the host, refuses to replace them without
// --force, then removes the old values and adds the new ones.
void run_setup_git(core::Context& ctx, const auth::SetupGitArgs& args) {
  {
    util::SpawnOptions probe;
    probe.argv = {"git", "--version"};
    probe.stdin_null = true;
    bool ok = false;
    try {
      // A git that cannot be started may surface as an exception; it is folded into the same
      // result as a failing exit, so the user gets one clear message.
      ok = util::run_process(probe).ok();
    } catch (const std::exception&) {
      ok = false;
    }
    if (!ok) throw Error("未找到 git 命令；请先安装 git 后再运行 `auth setup-git`");
  }
  std::string host = args.hostname ? *args.hostname : ctx.domain();
  std::string key = fmt::format("credential.{}.helper", fmt::format("https://{}", host));

  util::SpawnOptions get;
  get.argv = {"git", "config", "--global", "--get-all", key};
  get.stdin_null = true;
  auto got = util::run_process(get);
  std::vector<std::string> entries;
  // git config exits with an error when the key does not exist, so a failed query is read as no
  // helpers configured.
  if (got.ok()) {
    std::size_t pos = 0;
    // `<=` admits pos equal to the size, where substr is still valid. The output "a\nb\n" gives a,
    // b and a last blank piece, which is dropped.
    while (pos <= got.out.size()) {
      auto nl = got.out.find('\n', pos);
      std::string line(util::trim_unicode_space(got.out.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos)));
      if (!line.empty()) entries.push_back(line);
      if (nl == std::string::npos) break;
      pos = nl + 1;
    }
  }
  if (!entries.empty() && !args.force) {
    std::string text = fmt::format("⚠ {} 已存在 {} 个配置：\n", key, entries.size());
    for (auto& e : entries) text += fmt::format("  {}\n", e);
    err(text);
    throw Error(fmt::format("加 -f/--force 覆盖，或先手动 git config --global --unset {}", key));
  }
  // The program path is found before the old values are removed, so a failure here leaves the
  // existing configuration untouched.
  std::string value = fmt::format("!{} auth gitcredential", shell_quote_path(current_exe_path()));
  if (!entries.empty()) {
    util::SpawnOptions unset;
    unset.argv = {"git", "config", "--global", "--unset-all", key};
    unset.capture_stdout = false;
    unset.capture_stderr = false;
    auto r = util::run_process(unset);
    // Git exits with 5 when there is nothing to unset, which is the wanted state anyway. The
    // signal check keeps a killed process from passing as that case.
    if (!r.ok() && !(r.status == 5 && !r.signaled))
      throw Error(fmt::format("git config --global --unset-all {} 失败 (exit code {})", key, exit_code_text(r)));
  }
  git_config_global_add(key, "");
  git_config_global_add(key, value);
  err(fmt::format("✓ 已配置 git credential helper：{}\n", key));
  err(fmt::format("现在 git clone / push {} 上的仓库时会自动使用 quarnctl 的 token\n", host));
  err(fmt::format("如需撤销：git config --global --unset-all {}\n", key));
}

// Silence is a valid answer to `get`: git then goes on to its other helpers or asks the user.
// Errors are thrown only for an unknown operation, unreadable input, a refused credential or a
// failed write.
void run_gitcredential(core::Context& ctx, const auth::GitcredentialArgs& args) {
  if (args.operation == "store" || args.operation == "erase") {
    // Nothing is stored or erased here. The request is still read, so git can finish writing it,
    // and read errors are ignored because the content is not used.
    try {
      read_credential_input();
    } catch (const std::exception&) {
    }
    return;
  }
  if (args.operation != "get")
    throw Error(fmt::format("未知 git credential 操作：{}（应为 get / store / erase 之一）", args.operation));

  auto input = read_credential_input();
  auto host = input.find("host");
  auto proto = input.find("protocol");
  // Only https requests naming a host are answered, so the token is not offered for plain http.
  if (host == input.end() || proto == input.end() || proto->second != "https") return;
  auto resolved = core::resolve_token(host->second, ctx.config());
  if (!resolved.is_found()) return;
  const core::ResolvedToken& t = *resolved.value;
  // A token from the environment is not tied to a saved account, so `oauth2` stands in as the
  // username; the same holds when no account is known.
  std::string username = t.source.from_env() || !t.account ? std::string("oauth2") : *t.account;
  // A line break would let the value inject further keys into git's reading
  // of the answer; such a credential is not handed out at all.
  if (has_line_break(t.token) || has_line_break(username))
    throw Error("token 或用户名含换行符，拒绝输出给 git credential");
  std::string answer = fmt::format("protocol=https\nhost={}\nusername={}\npassword={}\n", host->second, username, t.token);
  // stdout is buffered, so a write error may show only at the flush; both results are checked
  // before the answer counts as delivered.
  if (std::fwrite(answer.data(), 1, answer.size(), stdout) != answer.size() || std::fflush(stdout) != 0)
    throw Error("写入 stdout 失败");
}

}  // namespace quarn::cli::auth_detail
