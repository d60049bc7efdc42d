/*
 * Works out where extensions live on disk and guards the names that become part of those paths.
 * The root is picked afresh from the environment on each call of extensions_dir. extension_folder
 * joins a name without checking it, so the lookup of an installed program tests the name before it
 * builds a path.
 */
#include "cli/extension/paths.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "util/error.h"
#include "util/paths.h"
#include "util/text.h"

namespace quarn::cli::extension {

std::filesystem::path extensions_dir() {
  if (const char* v = std::getenv("QUARN_EXTENSIONS_DIR"); v && *v && util::is_valid_utf8(v))
    return std::filesystem::path(v);
  auto home = util::home_dir();
  if (!home) throw Error("无法解析平台 data_local_dir（HOME 环境变量未设置？）");
#ifdef __APPLE__
  return *home / "Library" / "Application Support" / "quarn" / "extensions";
#else
  // The local data folder of the XDG layout.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/')
    return std::filesystem::path(x) / "quarn" / "extensions";
  return *home / ".local" / "share" / "quarn" / "extensions";
#endif
}

bool is_extension_name(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  // The explicit length 3 keeps the NUL in the set; without it the view would end there and only
  // '/' and '\' would be searched for.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

void require_extension_name(std::string_view name) {
  if (!is_extension_name(name))
    throw Error("无效的 extension 名称 '" + std::string(name) +
                "'：不能为空、不能以 '.' 开头，也不能含 '/'、'\\' 或 NUL 字符");
}

std::filesystem::path extension_folder(std::string_view name) {
  return extensions_dir() / ("quarn-" + std::string(name));
}

std::optional<std::filesystem::path> installed_extension_binary(std::string_view name) {
  if (!is_extension_name(name)) return std::nullopt;
  const std::filesystem::path folder = extension_folder(name);
  auto path = folder / folder.filename();
  std::error_code ec;
  // With the error_code form a missing path gives false instead of an exception.
  if (std::filesystem::is_regular_file(path, ec)) return path;
  return std::nullopt;
}

}  // namespace quarn::cli::extension
