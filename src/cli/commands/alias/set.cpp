// quarnctl alias set
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "core/config.h"
#include "util/error.h"
#include "util/text.h"

namespace quarn::cli::alias {
namespace {

using namespace defs;

// Compared byte for byte, so case matters: `pr` is refused and `PR` is accepted. The size must
// follow the list when a word is added or removed.
constexpr std::array<std::string_view, 29> kReserved{
    "alias",   "auth",     "badge",   "browse", "build", "chat",      "commit", "completion", "config",   "download",
    "gpg-key", "group",    "help",    "info",   "issue", "knowledge", "label",  "licenses",   "member",   "mission",
    "pr",      "registry", "release", "repo",   "stars", "stats",     "user",   "version",    "workspace"};

struct SetArgs {
  std::string name;
  std::string expansion;
  bool shell = false;
  bool clobber = false;
};

bool has_unicode_space(std::string_view s) {
  for (std::size_t i = 0; i < s.size();)
    if (util::is_unicode_space(util::next_code_point(s, i))) return true;
  return false;
}

// Name checks come first, so a refused name fails without waiting for standard input. The
// expansion is complete, with its "!" mark, before update_config is called.
void run(Context& ctx, const SetArgs& a) {
  if (a.name.empty()) throw Error("alias name 不能为空");
  for (auto r : kReserved)
    if (r == a.name)
      throw Error(fmt::format(
          "alias name `{}` 与内置子命令冲突；请换一个名字（内置子命令优先级高，同名 alias 永远不会被触发）", a.name));
  // The expansion step would otherwise take over an option such as --version.
  if (a.name.starts_with("-"))
    throw Error(fmt::format(
        "alias name `{}` 不能以 `-` 开头；请换一个名字（以 `-` 开头的是选项，不会被当作 alias 展开）", a.name));
  if (has_unicode_space(a.name))
    throw Error("alias name 不能含空白字符（如需多词请用引号包住整个 alias，或换用单词名）");
  // A copy, because the arguments are const and the text may be replaced or get a prefix.
  std::string expansion = a.expansion;
  if (a.expansion == "-")
    expansion = util::trim_unicode_space(read_input(ctx, std::filesystem::path("-"), InputKind::Text, kTokenInputMax));
  // Comes after the trimming, so standard input holding only white space is refused too.
  if (expansion.empty()) throw Error("expansion 不能为空");
  if (a.shell && !expansion.starts_with("!")) expansion = "!" + expansion;

  // The check for an existing name runs on the configuration that is about to be changed, and
  // throws before anything in it is modified.
  core::update_config([&](core::Config& cfg) {
    auto& table = cfg.aliases;
    if (auto it = table.find(a.name); it != table.end() && !a.clobber)
      throw Error(fmt::format("alias `{}` 已存在（当前 expansion: {}）；加 --clobber 覆盖", a.name, it->second));
    cfg.aliases_table = true;
    table[a.name] = expansion;
  });
  ctx.err().print("✓ alias 已设置：{} = {}\n", a.name, expansion);
}

}  // namespace

// Ties each parser argument to a field of SetArgs by member pointer. required_() only demands that
// a word is given; it may still be the empty string, which is why run tests name and expansion
// again.
Command set_command() {
  return Cmd<SetArgs>("set", run)
      .about_("创建 alias")
      .arg(&SetArgs::name, pos("name", "NAME", "alias 名称（不能与内置子命令同名）").required_())
      .arg(&SetArgs::expansion,
           pos("expansion", "EXPANSION", "expansion 字符串。传 `-` 从 stdin 读避免 shell quoting 问题").required_())
      .arg(&SetArgs::shell,
           flag("shell", "expansion 以 shell 模式执行（走 `sh -c`，Windows `cmd /C`）；等同 expansion 以 `!` 开头"))
      .arg(&SetArgs::clobber, flag("clobber", "已存在时覆盖（默认拒绝，避免误覆盖）"));
}

}  // namespace quarn::cli::alias
