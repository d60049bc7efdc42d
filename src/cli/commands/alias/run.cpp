// alias group: set, list, delete and import of the configuration's aliases.
#include <array>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "cli/commands/alias/args.h"
#include "cli/handlers.h"
#include "core/config.h"
#include "core/context.h"
#include "core/output.h"
#include "json/value.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/text.h"

namespace quarn::cli {

namespace {

// The size is written by hand: a word added without raising it fails to compile, and a word
// removed without lowering it leaves an empty entry at the end.
constexpr std::array<std::string_view, 29> kReserved{
    "alias",  "auth",    "badge",     "browse",   "build",    "chat",  "commit",   "completion", "config", "download",
    "gpg-key", "group",  "help",      "info",     "issue",    "knowledge", "label", "licenses",  "member", "mission",
    "pr",     "registry", "release",  "repo",     "stars",    "stats", "user",     "version",    "workspace"};

void err(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stderr); }
void out(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }

bool has_unicode_space(std::string_view s) {
  // next_code_point moves i forward itself, hence no increment in the loop header.
  for (std::size_t i = 0; i < s.size();)
    if (util::is_unicode_space(util::next_code_point(s, i))) return true;
  return false;
}

// Entries count as a table even when the flag is unset; the flag alone stands for one that is
// present but empty.
bool has_table(const core::Config& cfg) { return cfg.aliases_table || !cfg.aliases.empty(); }
// Both parts must be reset, since has_table is true if either remains.
void drop_table(core::Config& cfg) {
  cfg.aliases.clear();
  cfg.aliases_table = false;
}

std::string trim_ws(std::string_view s) { return std::string(util::trim_unicode_space(s)); }

// Reads bytes up to end of input, keeping white space and newlines. Empty input is returned as an
// empty string; run_set and run_import each refuse it with their own message.
std::string read_stdin_all() {
  std::string data{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  if (std::cin.bad()) throw Error("读取标准输入失败");
  if (!util::is_valid_utf8(data)) throw Error("stream did not contain valid UTF-8");
  return data;
}

// The name and expansion are checked before the configuration is loaded, and nothing is saved
// unless the clobber check passes too.
void run_set(const alias::SetArgs& a) {
  if (a.name.empty()) throw Error("alias name 不能为空");
  for (auto r : kReserved)
    if (r == a.name)
      throw Error(fmt::format(
          "alias name `{}` 与内置子命令冲突；请换一个名字（内置子命令优先级高，同名 alias 永远不会被触发）", a.name));
  if (has_unicode_space(a.name))
    throw Error("alias name 不能含空白字符（如需多词请用引号包住整个 alias，或换用单词名）");
  // Trimming removes the newline that a piped `echo` leaves at the end. An expansion given on the
  // command line is kept as typed.
  std::string expansion = a.expansion == "-" ? trim_ws(read_stdin_all()) : a.expansion;
  if (expansion.empty()) throw Error("expansion 不能为空");
  // The "!" is what resolve_aliases looks for, so --shell is stored as part of the text: `ls $1`
  // becomes `!ls $1`. One that already starts with it is not marked twice.
  if (a.shell && !expansion.starts_with("!")) expansion = "!" + expansion;

  core::Config cfg = core::config_load();
  cfg.aliases_table = true;
  auto& table = cfg.aliases;
  if (auto it = table.find(a.name); it != table.end() && !a.clobber)
    throw Error(fmt::format("alias `{}` 已存在（当前 expansion: {}）；加 --clobber 覆盖", a.name, it->second));
  // Inserts or overwrites; an existing name gets this far only with --clobber.
  table[a.name] = expansion;
  core::config_save(cfg);
  err(fmt::format("✓ alias 已设置：{} = {}\n", a.name, expansion));
}

void run_list(core::Context& ctx) {
  const core::Config& cfg = ctx.config();
  if (ctx.json()) {
    json::Object obj;
    for (auto& [k, v] : cfg.aliases) obj[k] = json::Value(v);
    core::print_json(json::Value(std::move(obj)), ctx.jq());
    return;
  }
  if (!has_table(cfg)) {
    err("当前未配置任何 alias。运行 `quarnctl alias set <NAME> <EXPANSION>` 创建。\n");
    return;
  }
  if (cfg.aliases.empty()) {
    err("当前未配置任何 alias。\n");
    return;
  }
  std::string text;
  for (auto& [k, v] : cfg.aliases) text += fmt::format("{} = {}\n", k, v);
  out(text);
  // Standard output may be buffered while the total goes to stderr; without the flush the total
  // could appear above the list.
  std::fflush(stdout);
  err(fmt::format("共 {} 个 alias\n", cfg.aliases.size()));
}

// Saves only when something was removed; the other outcomes print a notice and return first. The
// opening check also guarantees that a.name holds a value once the --all branch is past.
void run_delete(const alias::DeleteArgs& a) {
  if (!a.name && !a.all) throw Error("请指定 alias 名称或加 --all");
  core::Config cfg = core::config_load();
  if (!has_table(cfg)) {
    err("当前未配置任何 alias，无需删除\n");
    return;
  }
  if (a.all) {
    // Counted before drop_table empties the map, as the final message needs the number.
    std::size_t n = cfg.aliases.size();
    if (n == 0) {
      err("当前未配置任何 alias，无需删除\n");
      return;
    }
    drop_table(cfg);
    core::config_save(cfg);
    err(fmt::format("✓ 已删除全部 {} 个 alias\n", n));
    return;
  }
  auto it = cfg.aliases.find(*a.name);
  if (it == cfg.aliases.end()) {
    err(fmt::format("alias `{}` 不存在\n", *a.name));
    return;
  }
  cfg.aliases.erase(it);
  // Removing the last alias drops the table as well, so a later `list` shows the hint on creating
  // one.
  if (cfg.aliases.empty()) drop_table(cfg);
  core::config_save(cfg);
  err(fmt::format("✓ alias `{}` 已删除\n", *a.name));
}

void run_import(const alias::ImportArgs& a) {
  std::string text;
  if (a.file) {
    try {
      auto data = util::read_file(*a.file);
      // An empty result is treated as a missing file. This error is caught just below and becomes
      // the cause under the message that names the path.
      if (!data) throw Error("No such file or directory (os error 2)");
      if (!util::is_valid_utf8(*data)) throw Error("stream did not contain valid UTF-8");
      text = std::move(*data);
    } catch (const Error& e) {
      // The cause is the operating system's text alone; read_file's own
      // message would repeat the path.
      throw Error(fmt::format("读取 {} 失败", a.file->string()),
                  {e.causes().empty() ? e.message() : e.causes().front()});
    }
  } else {
    text = read_stdin_all();
  }
  // Trimmed only for this test; the parser gets the text as it was read.
  if (trim_ws(text).empty()) throw Error("输入为空");

  static constexpr const char* kFormat =
      "解析 TOML 失败；期望每行 `name = \"expansion\"` 格式，不要带 [aliases] header";
  std::map<std::string, std::string> imported;
  try {
    toml::table doc = toml::parse(text);
    for (auto& [k, v] : doc) {
      // Exact type only: a number or a table is an error, not turned into text, and one such value
      // rejects the whole input.
      auto s = v.value_exact<std::string>();
      if (!s) throw Error(fmt::format("`{}` 的值不是字符串", k.str()));
      imported[std::string(k.str())] = *s;
    }
  } catch (const toml::parse_error& e) {
    throw Error(kFormat, {std::string(e.description())});
  } catch (const Error& e) {
    throw Error::wrap(kFormat, e);
  }
  if (imported.empty()) {
    err("输入未含任何 alias 条目\n");
    return;
  }

  // Loaded only after the input has parsed and holds at least one entry, so bad input leaves the
  // file as it was.
  core::Config cfg = core::config_load();
  cfg.aliases_table = true;
  uint32_t added = 0, overwritten = 0, skipped = 0;
  for (auto& [k, v] : imported) {
    auto it = cfg.aliases.find(k);
    if (it == cfg.aliases.end()) {
      cfg.aliases.emplace(k, v);
      ++added;
    } else if (a.clobber) {
      it->second = v;
      ++overwritten;
    } else {
      ++skipped;
    }
  }
  // Saved even when every entry was skipped, since the table flag may have changed.
  core::config_save(cfg);
  err(fmt::format("✓ 导入完成：新增 {}，覆盖 {}，跳过 {}（已存在但未加 --clobber）\n", added, overwritten, skipped));
  if (skipped > 0 && !a.clobber) err("⚠ 如需覆盖已存在的 alias，重跑加 --clobber\n");
}

}  // namespace

// Picks the run function at compile time from the type held in the variant. Only the list needs
// ctx, for its JSON and jq settings; the other three load the configuration themselves.
void run_alias_command(core::Context& ctx, const alias::AliasCommand& cmd) {
  std::visit(
      [&](const auto& a) {
        using T = std::decay_t<decltype(a)>;
        // `a` is a const reference, so the comparison relies on T, which has both stripped. The
        // last branch takes whatever is left, now ImportArgs; a new alternative needs a branch of
        // its own.
        if constexpr (std::is_same_v<T, alias::ListArgs>) run_list(ctx);
        else if constexpr (std::is_same_v<T, alias::SetArgs>) run_set(a);
        else if constexpr (std::is_same_v<T, alias::DeleteArgs>) run_delete(a);
        else run_import(a);
      },
      cmd.cmd);
}

}  // namespace quarn::cli
