#include "cli/extension/run.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "cli/extension/manifest.h"
#include "cli/extension/paths.h"
#include "cli/extension/staging.h"
#include "cli/extension/state.h"
#include "cli/kit/top_level.h"
#include "core/context.h"
#include "util/error.h"
#include "util/io.h"
#include "util/log.h"
#include "util/process.h"
#include "util/text.h"

namespace quarn::cli::extension {
namespace {

std::string self_exe() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n < 0)
    throw Error("无法获取当前 quarnctl 二进制路径（这通常意味着系统 /proc/self/exe 异常）", {std::strerror(errno)});
  return std::string(buf, static_cast<std::size_t>(n));
}

// Starts the resolved program and waits for it.
int start_extension(std::string_view name, const std::filesystem::path& bin, const std::vector<std::string>& args,
                    core::Context& ctx) {
  std::string me = self_exe();

  util::SpawnOptions o;
  o.argv.push_back(bin.string());
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  o.capture_stdout = false;
  o.capture_stderr = false;
  // The extension owns the terminal until it ends, Ctrl-C included.
  o.wait_through_interrupts = true;
  o.env_set.emplace_back("QUARN_BIN", me);
  o.env_set.emplace_back("QUARN_EXTENSION_NAME", std::string(name));
  std::optional<std::string> repo;
  auto lookup_repo = [&] {
    try {
      repo = ctx.repo();
    } catch (...) {
      // No repository in focus: the extension runs without one.
    }
  };
  if (ctx.git().answered_from_files()) {
    lookup_repo();
    o.env_set.emplace_back("QUARN_DOMAIN", ctx.domain());
  } else {
    // Asked of git, the domain and the repository each cost git processes:
    // ask for both at once (the context's lookups are once-only and safe
    // across threads).
    std::jthread repo_lookup;
    try {
      repo_lookup = std::jthread(lookup_repo);
    } catch (const std::system_error&) {
      lookup_repo();  // no thread to spare: one after the other
    }
    o.env_set.emplace_back("QUARN_DOMAIN", ctx.domain());
  }
  if (repo) o.env_set.emplace_back("QUARN_REPO", *repo);
  // The child writes to the same descriptors: what we buffered goes first.
  ctx.out().flush();
  ctx.err().flush();
  util::ProcessResult r;
  try {
    r = util::run_process(o);
  } catch (const Error& e) {
    throw Error("启动 extension '" + std::string(name) + "' 失败",
                {e.causes().empty() ? e.message() : e.causes().back()});
  }
  if (r.signaled && (r.status == 128 + SIGINT || r.status == 128 + SIGQUIT)) {
    // Ctrl-C (or Ctrl-\) ended the extension: we end the same way, so that
    // a script running us stops as it would around the extension itself.
    try {
      ctx.out().flush();
    } catch (const Error&) {
      // Nothing of ours is pending; the signal says what happened.
    }
    util::end_like_interrupted_child(r.status - 128);
  }
  if (r.signaled || r.status < 0) return 1;
  return r.status;
}

}  // namespace

std::optional<std::filesystem::path> resolve_extension_binary(std::string_view name) {
  require_extension_name(name);
  std::optional<ExtensionManifest> m;
  try {
    m = read_extension_manifest(name);
  } catch (const Error&) {
    // An unreadable manifest: the installed location still runs.
  }
  if (m && m->extension.kind == ExtensionKind::Local && m->local) {
    std::string file = "quarn-" + std::string(name);
    for (const char* build : {"release", "debug"}) {
      auto p = m->local->path / "target" / build / file;
      std::error_code ec;
      if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
  }
  return installed_extension_binary(name);
}

std::optional<int> run_installed_extension_directly(const std::vector<std::string>& args) {
  if (args.empty()) return std::nullopt;
  const std::string& word = args[0];
  if (word.empty() || word.front() == '-' || !is_extension_name(word) || !util::is_valid_utf8(word))
    return std::nullopt;
  if (find_top_level_entry(word)) return std::nullopt;
  std::optional<std::filesystem::path> bin;
  try {
    // A folder a killed upgrade moved aside (or files it carried) go back first.
    recover_interrupted_changes();
    bin = resolve_extension_binary(word);
  } catch (const Error&) {
    return std::nullopt;
  }
  if (!bin) return std::nullopt;
  log::init_from_env();
  core::Context ctx(core::ContextOptions{}, util::Streams::process());
  print_pending_notices(ctx.err());
  check_if_needed_detached();
  std::vector<std::string> rest(args.begin() + 1, args.end());
  return start_extension(word, *bin, rest, ctx);
}

int run_extension(std::string_view name, const std::vector<std::string>& args, core::Context& ctx) {
  check_if_needed_detached();
  require_extension_name(name);
  recover_interrupted_changes();
  auto bin = resolve_extension_binary(name);
  if (!bin) {
    std::string n(name);
    throw Error("extension 'quarn-" + n + "' 未安装；请用 'quarnctl ext install quarn-" + n + "' 安装");
  }
  return start_extension(name, *bin, args, ctx);
}

}  // namespace quarn::cli::extension
