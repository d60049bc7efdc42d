#pragma once
// Where installed extensions live: one root folder, one sub-folder per
// extension, `<root>/quarn-<name>/quarn-<name>` being its program.
#include <filesystem>
#include <optional>
#include <string_view>

namespace quarn::cli::extension {

// QUARN_EXTENSIONS_DIR when set, non-empty and valid UTF-8; else `quarn/extensions`
// under the user's local data folder. Throws quarn::Error when no home is known.
std::filesystem::path extensions_dir();

// Whether `name` can name an extension at all: not empty, no leading ".",
// no "/", "\\" or NUL. Such a word would reach out of its own folder
// (`a/../a` would run `<root>/a/a`) or name a hidden entry of the root.
bool is_extension_name(std::string_view name);

// Throws the "无效的 extension 名称" error unless is_extension_name(name).
void require_extension_name(std::string_view name);

// `<root>/quarn-<name>`, the folder of the extension `name` (not checked).
std::filesystem::path extension_folder(std::string_view name);

// `<root>/quarn-<name>/quarn-<name>` when it is a regular file (links followed);
// nothing, without looking at the disk, for a name that is no extension name.
std::optional<std::filesystem::path> installed_extension_binary(std::string_view name);

}  // namespace quarn::cli::extension
