#include "cli/extension/state.h"

#include "core/config.h"
#include "core/toml_read.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <toml++/toml.h>

#include <unistd.h>
#include "cli/extension/common.h"
#include "cli/extension/manifest.h"
#include "cli/extension/paths.h"
#include "util/bounded_read.h"
#include "util/error.h"
#include "util/file_lock.h"
#include "util/io.h"
#include "util/process.h"
#include "util/staged_file.h"
#include "util/test_seams.h"
#include "util/text.h"
#include "util/time.h"

namespace quarn::cli::extension {
namespace {

[[noreturn]] void bad(const std::string& what) { throw std::runtime_error(what); }

// A state file past its bound: read by every command that may show a notice,
// it is refused unread rather than held.
class OversizedState : public Error {
 public:
  using Error::Error;
};

std::optional<std::string> opt_string(const toml::table& t, std::string_view key) {
  auto* n = t.get(key);
  if (!n) return std::nullopt;
  if (auto* s = n->as_string()) return s->get();
  bad("'" + std::string(key) + "' 应为字符串");
}

}  // namespace

std::filesystem::path extension_state_path() { return extensions_dir() / "state.toml"; }

ExtensionStateFile parse_extension_state(const std::string& text, const std::filesystem::path& path) {
  ExtensionStateFile out;
  try {
    toml::table doc = core::parse_toml(text);
    if (auto* u = doc.get("updates")) {
      auto* ut = u->as_table();
      if (!ut) bad("'updates' 应为表");
      out.updates.last_check_at = opt_string(*ut, "last_check_at");
      if (auto* pn = ut->get("pending_notices")) {
        auto* arr = pn->as_array();
        if (!arr) bad("'pending_notices' 应为数组");
        for (auto& item : *arr) {
          auto* s = item.as_string();
          if (!s) bad("'pending_notices' 应为字符串数组");
          out.updates.pending_notices.push_back(s->get());
        }
      }
    }
    if (auto* e = doc.get("extensions")) {
      auto* et = e->as_table();
      if (!et) bad("'extensions' 应为表");
      for (auto& [key, node] : *et) {
        auto* st = node.as_table();
        if (!st) bad("'extensions." + std::string(key.str()) + "' 应为表");
        ExtensionState s;
        s.last_latest_tag = opt_string(*st, "last_latest_tag");
        s.last_check_at = opt_string(*st, "last_check_at");
        out.extensions.emplace(std::string(key.str()), std::move(s));
      }
    }
  } catch (const toml::parse_error& e) {
    throw Error("解析 state TOML 失败：" + shown(path), {std::string(e.description())});
  } catch (const std::runtime_error& e) {
    throw Error("解析 state TOML 失败：" + shown(path), {e.what()});
  }
  return out;
}

ExtensionStateFile read_extension_state() {
  auto path = extension_state_path();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return {};
  std::optional<std::string> text;
  try {
    text = util::read_regular_file(path, kExtensionStateMax);
  } catch (const Error& e) {
    std::string why = e.causes().empty() ? e.message() : e.causes().back();
    if (std::error_code sec; std::filesystem::file_size(path, sec) > kExtensionStateMax && !sec)
      throw OversizedState("读取 state 失败：" + shown(path), {std::move(why)});
    throw Error("读取 state 失败：" + shown(path), {std::move(why)});
  }
  if (!text) return {};
  return parse_extension_state(*text, path);
}

std::string serialize_extension_state(const ExtensionStateFile& state) {
  std::string out = "[updates]\n";
  if (state.updates.last_check_at) out += "last_check_at = " + core::toml_quote(*state.updates.last_check_at) + "\n";
  const auto& notices = state.updates.pending_notices;
  if (notices.size() == 1) {
    out += "pending_notices = [" + core::toml_quote(notices.front()) + "]\n";
  } else if (!notices.empty()) {
    out += "pending_notices = [\n";
    for (const auto& n : notices) out += "    " + core::toml_quote(n) + ",\n";
    out += "]\n";
  }
  for (const auto& [key, s] : state.extensions) {
    out += "\n[extensions." + core::toml_key(key) + "]\n";
    if (s.last_latest_tag) out += "last_latest_tag = " + core::toml_quote(*s.last_latest_tag) + "\n";
    if (s.last_check_at) out += "last_check_at = " + core::toml_quote(*s.last_check_at) + "\n";
  }
  return out;
}

void write_extension_state(const ExtensionStateFile& state) {
  auto path = extension_state_path();
  auto text = serialize_extension_state(state);
  auto dir = path.parent_path();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw Error("创建 state 父目录失败：" + shown(dir), {ec.message()});
  // Not flushed to disk: the file only remembers what the next check finds again.
  try {
    util::write_file_staged(path, text);
  } catch (const util::StagedFileError& e) {
    throw Error(e.at_rename() ? "原子重命名 state 失败：" + shown(path) : "写入临时 state 失败：" + shown(e.temp()),
                e.causes());
  }
}

bool extension_notice_disabled() {
  if (const char* v = std::getenv("QUARN_NO_EXTENSION_NOTICE"); v && *v) return true;
  if (const char* v = std::getenv("CI"); v && *v) return true;
  return false;
}

void print_pending_notices(util::Output& err) {
  if (extension_notice_disabled()) return;
  try {
    // A first look without the lock: most runs have nothing to show, and the
    // lock file must not appear (nor its folder) when there is no state.
    if (read_extension_state().updates.pending_notices.empty()) return;
    // Waiting on a wedged holder would stall every command; the notices are
    // simply shown on a later run.
    util::FileLock lock(extension_state_path(), std::chrono::seconds(2));
    ExtensionStateFile state = read_extension_state();
    if (state.updates.pending_notices.empty()) return;
    auto notices = std::move(state.updates.pending_notices);
    state.updates.pending_notices.clear();
    std::string text;
    // A notice names tags the server gave: one line each on a terminal.
    for (const auto& n : notices) text += err.shown_line(n) + "\n";
    text += "（设 QUARN_NO_EXTENSION_NOTICE=1 禁用此提示）\n";
    err.print(text);
    err.flush();
    try {
      write_extension_state(state);
    } catch (...) {
      // Shown again next run.
    }
  } catch (const OversizedState& e) {
    // Not a file this program wrote: said so, since it would stay unread.
    try {
      err.print("⚠ {}：{}，不显示 extension 提示\n", e.message(), e.causes().empty() ? "" : e.causes().back());
    } catch (...) {}
  } catch (...) {
    // An unreadable state file or a lock that cannot be had: nothing shown.
  }
}

void print_pending_notices() { print_pending_notices(util::process_stderr()); }

}  // namespace quarn::cli::extension

namespace quarn::cli::extension {

bool upgrade_check_due(const std::optional<std::string>& last_check_at, std::int64_t now) {
  if (!last_check_at) return true;
  auto t = util::parse_rfc3339(*last_check_at);
  if (!t) return true;
  return now - t->unix_seconds() > 86400;
}

void update_extension_state(const std::function<void(ExtensionStateFile&)>& change) {
  util::FileLock lock(extension_state_path(), std::chrono::seconds(5));
  ExtensionStateFile state = read_extension_state();
  change(state);
  write_extension_state(state);
}

void check_if_needed_detached() {
  if (extension_notice_disabled()) return;
  try {
    // Most runs find the check not due: one read, no lock.
    if (!upgrade_check_due(read_extension_state().updates.last_check_at, util::unix_now().seconds)) return;
    // With nothing installed there is nothing to check: no process, no stamp.
    if (list_installed_extensions().empty()) return;
    bool start = false;
    try {
      update_extension_state([&](ExtensionStateFile& s) {
        start = upgrade_check_due(s.updates.last_check_at, util::unix_now().seconds);
        if (start) s.updates.last_check_at = now_rfc3339();
      });
    } catch (...) {
      // A failed stamp does not keep the check from starting.
      start = true;
    }
    if (!start) return;
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return;
    std::string program(buf, static_cast<std::size_t>(n));
    if (auto starter = util::seams::upgrade_check_starter()) starter(program);
    // The child must not take the notices it exists to queue: its streams go nowhere.
    else util::spawn_detached({program, "ext", "_check-upgrades"}, {{"QUARN_NO_EXTENSION_NOTICE", "1"}});
  } catch (...) {
    // Never reported: the foreground command goes on.
  }
}

}  // namespace quarn::cli::extension
