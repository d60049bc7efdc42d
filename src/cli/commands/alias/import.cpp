// quarnctl alias import
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "core/config.h"
#include "core/toml_read.h"
#include "util/error.h"
#include "util/text.h"

namespace quarn::cli::alias {
namespace {

using namespace defs;

struct ImportArgs {
  std::optional<std::filesystem::path> file;
  bool clobber = false;
};

// Shared by syntax errors and non-string values; the specific reason travels with it as a cause.
constexpr const char* kFormat = "解析 TOML 失败；期望每行 `name = \"expansion\"` 格式，不要带 [aliases] header";

// Accepts only string values at the top level. With an `[aliases]` header the document has one
// key, `aliases`, whose value is a table, so it is refused.
std::map<std::string, std::string> parse_pairs(const std::string& text) {
  std::map<std::string, std::string> imported;
  try {
    toml::table doc = core::parse_toml(text);
    for (auto& [k, v] : doc) {
      // No conversion takes place: `n = 5` gives an empty optional and fails the whole import.
      auto s = v.value_exact<std::string>();
      if (!s) throw Error(fmt::format("`{}` 的值不是字符串", k.str()));
      imported[std::string(k.str())] = *s;
    }
  } catch (const toml::parse_error& e) {
    throw Error(kFormat, {std::string(e.description())});
  } catch (const Error& e) {
    throw Error::wrap(kFormat, e);
  }
  return imported;
}

void run(Context& ctx, const ImportArgs& a) {
  std::string text = read_input(ctx, a.file, InputKind::Text, kTokenInputMax);
  if (util::trim_unicode_space(text).empty()) throw Error("输入为空");
  auto imported = parse_pairs(text);
  // Input made of comments alone passes the blank check above but has no keys; it ends here with
  // the configuration untouched.
  if (imported.empty()) {
    ctx.err().print("输入未含任何 alias 条目\n");
    return;
  }

  std::uint32_t added = 0, overwritten = 0, skipped = 0;
  // Existing names are looked up in the configuration being changed. With `a` and `b` present,
  // importing `b` and `c` counts one added and one skipped, or one added and one overwritten with
  // --clobber.
  core::update_config([&](core::Config& cfg) {
    // Set before the loop, so the table is marked present even when every entry is skipped.
    cfg.aliases_table = true;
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
  });
  ctx.err().print("✓ 导入完成：新增 {}，覆盖 {}，跳过 {}（已存在但未加 --clobber）\n", added, overwritten, skipped);
  if (skipped > 0 && !a.clobber) ctx.err().print("⚠ 如需覆盖已存在的 alias，重跑加 --clobber\n");
}

}  // namespace

Command import_command() {
  return Cmd<ImportArgs>("import", run)
      .about_("从 TOML 文件或 stdin 批量导入")
      .arg(&ImportArgs::file,
           pos("file", "FILE", "输入文件路径；不指定时从 stdin 读").type_(ValueType::Path).hint_(ValueHint::FilePath))
      .arg(&ImportArgs::clobber, flag("clobber", "已存在的同名 alias 覆盖（默认 skip）"));
}

}  // namespace quarn::cli::alias
