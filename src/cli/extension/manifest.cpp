/*
 * Converts extension manifests between TOML text and ExtensionManifest, and reads, writes and
 * lists them on disk. Reading goes from the checked name to the path, then through a size limit
 * and a UTF-8 check to the parser, whose errors are wrapped with the path. Writing serializes
 * first and then replaces the file through a staged copy. The parser and the serializer share
 * their key names and the words of kind_text, so a change to one has to be made in the other.
 */
#include "cli/extension/manifest.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include <toml++/toml.h>

#include "cli/extension/common.h"
#include "cli/extension/paths.h"
#include "cli/extension/toml_fields.h"
#include "core/config.h"
#include "core/toml_read.h"
#include "util/bounded_read.h"
#include "util/error.h"
#include "util/staged_file.h"
#include "util/text.h"

namespace quarn::cli::extension {
namespace {

using toml_fields::fail;
using toml_fields::need_string;
using toml_fields::need_table;

}  // namespace

// These words are stored in the manifest and compared by the parser, so changing one makes
// manifests already on disk unreadable. The return after the switch covers a value outside the
// enum.
std::string_view kind_text(ExtensionKind k) {
  switch (k) {
    case ExtensionKind::Binary: return "binary";
    case ExtensionKind::Script: return "script";
    case ExtensionKind::Local: return "local";
  }
  return "binary";
}

// The name is checked before it becomes part of a path.
std::filesystem::path extension_manifest_path(std::string_view name) {
  require_extension_name(name);
  return extension_folder(name) / "manifest.toml";
}

// Stops at the first problem, in the order the fields are read here. Keys it does not know are
// ignored.
ExtensionManifest parse_extension_manifest_text(const std::string& text) {
  toml::table doc;
  try {
    doc = core::parse_toml(text);
  } catch (const toml::parse_error& e) {
    fail(std::string(e.description()));
  }
  ExtensionManifest m;
  const auto& ext = need_table(doc, "extension");
  const auto& inst = need_table(doc, "install");
  m.extension.name = need_string(ext, "name");
  std::string kind = need_string(ext, "kind");
  if (kind == "binary") m.extension.kind = ExtensionKind::Binary;
  else if (kind == "script") m.extension.kind = ExtensionKind::Script;
  else if (kind == "local") m.extension.kind = ExtensionKind::Local;
  else fail("unknown variant `" + kind + "`, expected one of `binary`, `script`, `local`");
  m.extension.host = need_string(ext, "host");
  m.extension.owner = need_string(ext, "owner");
  m.extension.repo = need_string(ext, "repo");
  m.extension.tag = need_string(ext, "tag");
  // A manifest without `pinned` keeps the default false, but a value of another type, such as the
  // string "true", is an error and not a silent false.
  if (auto* p = ext.get("pinned")) {
    auto* b = p->as_boolean();
    if (!b) fail("invalid type for `pinned`, expected a boolean");
    m.extension.pinned = b->get();
  }
  m.install.installed_at = need_string(inst, "installed_at");
  m.install.binary_path = need_string(inst, "binary_path");
  if (inst.get("checksum_sha256")) m.install.checksum_sha256 = need_string(inst, "checksum_sha256");
  // The table is optional, but once present it must hold a path. Without it `local` stays empty.
  if (doc.get("local")) {
    const auto& loc = need_table(doc, "local");
    m.local = LocalInfo{need_string(loc, "path")};
  }
  return m;
}

// Strings go through toml_quote, so quotes or line breaks in a value cannot break the layout;
// `pinned` is written bare because the parser demands a boolean. An absent checksum or local path
// is left out and reads back as absent.
std::string serialize_extension_manifest(const ExtensionManifest& m) {
  using core::toml_quote;
  std::string out = "[extension]\n";
  out += "name = " + toml_quote(m.extension.name) + "\n";
  out += "kind = " + toml_quote(kind_text(m.extension.kind)) + "\n";
  out += "host = " + toml_quote(m.extension.host) + "\n";
  out += "owner = " + toml_quote(m.extension.owner) + "\n";
  out += "repo = " + toml_quote(m.extension.repo) + "\n";
  out += "tag = " + toml_quote(m.extension.tag) + "\n";
  out += std::string("pinned = ") + (m.extension.pinned ? "true" : "false") + "\n";
  out += "\n[install]\n";
  out += "installed_at = " + toml_quote(m.install.installed_at) + "\n";
  out += "binary_path = " + toml_quote(m.install.binary_path) + "\n";
  if (m.install.checksum_sha256) out += "checksum_sha256 = " + toml_quote(*m.install.checksum_sha256) + "\n";
  if (m.local) {
    std::string p = m.local->path.string();
    // TOML text has to be UTF-8, while a path on Linux may hold arbitrary bytes. Writing such a
    // path would produce a manifest that read_extension_manifest rejects.
    if (!util::is_valid_utf8(p)) throw Error("序列化 manifest TOML 失败", {"path contains invalid UTF-8 characters"});
    out += "\n[local]\npath = " + toml_quote(p) + "\n";
  }
  return out;
}

std::optional<ExtensionManifest> read_extension_manifest(std::string_view name) {
  auto path = extension_manifest_path(name);
  std::error_code ec;
  // A failed status query also ends here as "no manifest", since the error code overload returns
  // false instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::optional<std::string> text;
  try {
    // A manifest is a few hundred bytes; a huge file is no manifest.
    text = util::read_regular_file(path, std::size_t{1} << 20);
  } catch (const Error& e) {
    throw Error("读取 manifest 失败：" + shown(path), {os_cause(e)});
  }
  if (!text) return std::nullopt;
  // Tested before parsing, so bad bytes are reported as a read failure and not as a TOML syntax
  // error.
  if (!util::is_valid_utf8(*text))
    throw Error("读取 manifest 失败：" + shown(path), {"stream did not contain valid UTF-8"});
  try {
    return parse_extension_manifest_text(*text);
  } catch (const std::runtime_error& e) {
    throw Error("解析 manifest TOML 失败：" + shown(path), {e.what()});
  }
}

void write_extension_manifest(const ExtensionManifest& m, const std::filesystem::path& path) {
  // Serialized before the disk is touched: if the path is refused there, an existing manifest
  // stays as it was.
  std::string text = serialize_extension_manifest(m);
  try {
    util::write_file_staged(path, text, {.durable = true});
  } catch (const util::StagedFileError& e) {
    // The message names the file the failed step was about: the final path when the rename failed,
    // the temporary one when writing it did.
    throw Error(
        e.at_rename() ? "原子重命名 manifest 失败：" + shown(path) : "写入临时 manifest 失败：" + shown(e.temp()),
        e.causes());
  }
}

// A root that cannot be determined or is not a directory means nothing is installed and gives an
// empty list. A root that exists but cannot be opened throws.
std::vector<std::string> list_installed_extensions() {
  std::filesystem::path root;
  try {
    root = extensions_dir();
  } catch (...) {
    return {};
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) return {};
  std::filesystem::directory_iterator it(root, ec);
  if (ec) throw Error("无法读取 extensions 目录：" + shown(root), {ec.message()});
  std::vector<std::string> names;
  // Stepping with an error code does not throw; if it fails partway, the walk ends and the names
  // found so far are returned.
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string file = it->path().filename().string();
    if (!util::is_valid_utf8(file) || file.rfind("quarn-", 0) != 0) continue;
    std::string name = file.substr(6);
    // Skips folders whose remainder after the prefix is no valid name; the lookups below expect a
    // plain one.
    if (!is_extension_name(name)) continue;
    bool found = false;
    try {
      // Either a program or a manifest is enough. A lookup that throws counts as no program, so a
      // damaged install with a manifest is still listed and can be seen and removed.
      found = installed_extension_binary(name).has_value();
    } catch (...) {}
    std::error_code ec2;
    if (!found) found = std::filesystem::is_regular_file(it->path() / "manifest.toml", ec2);
    if (found) names.push_back(std::move(name));
  }
  // Directory order is unspecified, so sorting keeps the output the same from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace quarn::cli::extension
