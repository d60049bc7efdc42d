/*
 * Installs an extension from a release binary, a git clone or a local cargo project into its own
 * folder under the extensions root. install_extension picks the way; install_script_from enters
 * the script way directly for a replacement. Each way takes the extension's lock, looks at the
 * folder again, fills a Staging folder with the new content and its manifest, and commits after
 * that, so an earlier failure throws before the new folder takes its final place. The binary way
 * downloads before it locks, while the script way clones with the lock held.
 */
#include "cli/extension/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "api/client/reason_phrase.h"
#include "api/client/special.h"
#include "api/ops/releases.h"
#include "cli/extension/common.h"
#include "cli/extension/manifest.h"
#include "cli/extension/paths.h"
#include "cli/extension/source.h"
#include "cli/extension/staging.h"
#include "core/context.h"
#include "core/git.h"
#include "core/toml_read.h"
#include "util/bounded_read.h"
#include "util/error.h"
#include "util/fd.h"
#include "util/file_lock.h"
#include "util/io.h"
#include "util/paths.h"
#include "util/process.h"
#include "util/sha256.h"
#include "util/text.h"

namespace quarn::cli::extension {
namespace {

namespace fs = std::filesystem;

bool is_builtin(const std::vector<std::string>& names, std::string_view n) {
  return std::find(names.begin(), names.end(), n) != names.end();
}

// A path that cannot be examined counts as no directory instead of throwing.
bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// With a null prefix the writer's error passes through unchanged; otherwise it is wrapped with the
// prefix and the manifest's path.
void write_manifest_in(const ExtensionManifest& m, const fs::path& dir, const char* msg_prefix) {
  auto path = dir / "manifest.toml";
  try {
    write_extension_manifest(m, path);
  } catch (const Error& e) {
    if (!msg_prefix) throw;
    throw Error::wrap(msg_prefix + shown(path), e);
  }
}

// Fills only what the three kinds share. The caller still has to set host, owner, repo, tag and
// binary_path.
ExtensionManifest base_manifest(const std::string& full, ExtensionKind kind) {
  ExtensionManifest m;
  m.extension.name = full;
  m.extension.kind = kind;
  m.install.installed_at = now_rfc3339();
  return m;
}

// The hint depends on the kind: only the last text, for a binary, offers an upgrade. `full`
// carries the "quarn-" prefix, `n` is the short name typed after "quarnctl ext".
[[noreturn]] void throw_installed(ExtensionKind kind, const std::string& full, const std::string& n) {
  if (kind == ExtensionKind::Script)
    throw Error(
        fmt::format("extension '{}' 已安装。\n\n提示：用 --force 覆盖，或 'quarnctl ext remove {}' 后重装", full, n));
  if (kind == ExtensionKind::Local)
    throw Error(
        fmt::format("extension '{}' 已安装。\n\n提示：用 --force 覆盖（删除现有目录），\n或用 'quarnctl ext "
                    "remove {}' 后重装",
                    full, n));
  throw Error(
      fmt::format("extension '{}' 已安装。\n\n提示：用 'quarnctl ext upgrade {}' 升级，\n或加 --force "
                  "覆盖（会删除现有目录）",
                  full, n));
}

// Called with the extension's lock held, before anything is written: the
// folder may have changed since the first look (another run, or the user,
// during the download or the clone).
void check_still_current(const fs::path& root, const std::string& full, bool force,
                         const std::optional<ExtensionManifest>& replacing, ExtensionKind kind) {
  // Drops the six characters of "quarn-", so "quarn-foo" gives "foo". Callers have to pass a name
  // with that prefix.
  const std::string n = full.substr(6);
  // A replacement is allowed only over the very installation it started from. The manifests are
  // compared in their serialized form, so a difference in any field written there counts as a
  // change. One that can no longer be read leaves `now` empty and counts as changed too.
  if (replacing) {
    refuse_linked_folder(root, full);
    std::optional<ExtensionManifest> now;
    try {
      now = read_extension_manifest(n);
    } catch (const Error&) {}
    if (!now || serialize_extension_manifest(*now) != serialize_extension_manifest(*replacing))
      throw InstallationChanged(fmt::format("extension '{}' 在升级期间已被其他操作删除或改动，未覆盖", full));
    // Returns before force is looked at: force does not get a replacement past a changed manifest.
    return;
  }
  if (!force && is_dir(root / full)) throw_installed(kind, full, n);
}

// The paths of a script extension's installation in its folder: its clone
// (`.git`, every tracked path) and this program's own files. Everything else
// there is what the extension kept. A folder that is no readable clone any
// more cannot be told apart: the upgrade fails before anything changes.
std::vector<std::string> paths_of_clone(const fs::path& dir, const std::string& full) {
  auto cannot = [&](std::string why) {
    return Error("保留 extension 目录中的文件失败：" + shown(dir),
                 {"无法分辨哪些文件属于旧版本的 clone：" + std::move(why)});
  };
  // Tested before git runs, since without its own .git the folder cannot be told apart from plain
  // files.
  if (!util::is_real_dir(dir / ".git")) throw cannot("缺 .git 目录");
  util::SpawnOptions g = core::git_in_own_folder(dir, {"ls-files", "-z"});
  util::ProcessResult r;
  try {
    r = util::run_process(g);
  } catch (const Error& e) {
    throw cannot(os_cause(e));
  }
  if (!r.ok()) throw cannot(std::string(util::trim_unicode_space(util::repair_utf8(r.err))));
  std::vector<std::string> own = own_files(full);
  own.emplace_back(".git");
  // The -z output ends each path with a NUL, so names with spaces or line breaks stay whole. For
  // "a\0b\0" the loop takes "a" at 0 and "b" at 2, then stops at 4, the size. A last path without
  // its NUL is still taken, and empty pieces are skipped.
  for (std::size_t at = 0; at < r.out.size();) {
    auto end = r.out.find('\0', at);
    if (end == std::string::npos) end = r.out.size();
    if (end > at) own.emplace_back(r.out, at, end - at);
    at = end + 1;
  }
  return own;
}

// The extension lock: two installs of one extension never interleave.
fs::path lock_target(const fs::path& root, const std::string& full) { return root / full; }

// What the checks before an install found out: the parsed source, the name without "quarn-" and
// the extensions root. It stands for a first look only, as no lock is held yet.
struct Prepared {
  ExtensionSource source;
  std::string short_name;
  fs::path root;
};

// Shared by the binary and script ways; `script` only selects the wording of the refusals. Nothing
// is written here, and the cheap refusals come before any download or clone.
Prepared prepare(const std::string& argument, bool force, bool script, const std::vector<std::string>& builtins,
                 core::Context& ctx) {
  std::string input = resolve_install_input(argument, ctx.err());
  Prepared p;
  p.source = parse_extension_source(input, ctx.domain());
  // Guards the substr below, which relies on the prefix being there.
  if (p.source.name.rfind("quarn-", 0) != 0) throw Error("内部错误：extension_name 不以 quarn- 开头");
  p.short_name = p.source.name.substr(6);
  check_min_quarnctl_version(p.source, ctx.err());
  const auto& n = p.short_name;
  // Force does not lift this refusal: a built-in command is found first by dispatch, so the
  // extension could not be reached by its plain name.
  if (is_builtin(builtins, n)) {
    if (script)
      throw Error(
          fmt::format("extension 命令名 '{0}' 与 quarnctl 内置子命令冲突。\n\n提示：维护者需要重命名仓库（如 "
                      "'quarn-{0}-x'），\n或用 'quarnctl ext exec {0}' 显式调用（绕过命名优先级）",
                      n));
    throw Error(
        fmt::format("extension 命令名 '{0}' 与 quarnctl 内置子命令冲突。\n\n提示：维护者需要 rename 仓库（如 "
                    "'quarn-{0}-x'），\n或用 'quarnctl ext exec {0}' 显式调用",
                    n));
  }
  p.root = extensions_dir();
  // Spares the user a download that would be refused anyway. It decides nothing for good, as
  // check_still_current repeats the test under the lock.
  if (is_dir(p.root / p.source.name) && !force)
    throw_installed(script ? ExtensionKind::Script : ExtensionKind::Binary, p.source.name, n);
  return p;
}

void install_binary(const Prepared& p, const InstallRequest& req, core::Context& ctx) {
  const auto& pin = req.pin;
  const auto& client = ctx.client();
  std::string slug = format_repo_slug(p.source);
  // Must stay alive while `asset` is in use, because that pointer leads into its asset list.
  api::Release rel;
  if (pin) {
    try {
      rel = api::get_release_by_tag(client, slug, *pin);
    } catch (const Error& e) {
      throw Error::wrap(fmt::format("获取 release tag '{}' 失败（请检查 tag 是否存在于 {}）", *pin, slug), e);
    }
  } else {
    try {
      rel = api::get_latest_release(client, slug);
    } catch (const Error& e) {
      throw Error::wrap(fmt::format("获取 latest release 失败（仓库 {0} 是否存在 release？\n提示：用 'quarnctl api "
                                    "/{0}/-/releases' 查看 release 列表）",
                                    slug),
                        e);
    }
  }
  if (!rel.tag_name) throw Error("QUARN API 返回的 release 缺 tag_name");
  const std::string tag = *rel.tag_name;
  if (!rel.assets || rel.assets->empty())
    throw Error(fmt::format(
        "release {} 没有任何 asset。\n\n提示：维护者需要先 'quarnctl release asset upload' 上传 binary", tag));
  // The asset is matched by its exact name for this platform; the first one that fits is taken.
  const std::string want = platform_asset_name(p.source.name);
  const api::ReleaseAsset* asset = nullptr;
  for (const auto& a : *rel.assets)
    if (a.name && *a.name == want) {
      asset = &a;
      break;
    }
  if (!asset) {
    // Collects the names that do exist, so the message can set them against the expected one.
    std::string names;
    for (const auto& a : *rel.assets)
      if (a.name) names += (names.empty() ? "" : ", ") + *a.name;
    if (names.empty()) names = "（空）";
    throw Error(
        fmt::format("release {} 没有匹配当前平台 ({}-{}) 的 asset。\n\n预期 asset 名：'{}'\n实际 asset "
                    "列表：{}\n\n提示：请向维护者提 issue / PR 增加该平台 binary",
                    tag, os_word(), arch_word(), want, names));
  }
  // Two spellings of the field are accepted. The second is read only when the first is absent or
  // empty.
  std::string url;
  if (asset->browser_download_url && !asset->browser_download_url->empty()) url = *asset->browser_download_url;
  else if (asset->brower_download_url && !asset->brower_download_url->empty()) url = *asset->brower_download_url;
  if (url.empty()) throw Error(fmt::format("asset '{}' 缺下载链接", asset->name.value_or("?")));
  ctx.out().print("⏬ 下载 {} ({} bytes) ...\n", asset->name.value_or("?"), asset->size.value_or(0));
  // Shows the line before the download blocks.
  ctx.out().flush();

  api::Response resp;
  try {
    api::Request req;
    req.url = url;
    resp = client.raw_client.send(req);
  } catch (const api::TransportError& e) {
    // Tells a transfer that broke off after the response head from a request that got no response.
    if (e.has_head()) throw Error("读取下载数据失败", {e.what()});
    throw Error("下载 asset 失败：" + url, {e.what()});
  }
  if (!resp.is_success()) {
    std::string phrase(api::reason_phrase(resp.status));
    throw Error(
        fmt::format("下载 asset 失败：HTTP {}{} from {}", resp.status, phrase.empty() ? "" : " " + phrase, url));
  }
  // Computed whether or not the release offers a hash, because the manifest records it in both
  // cases.
  std::string digest = util::sha256_hex(resp.body);
  // Stays false unless the release's own SHA-256 matched. It decides further down whether the new
  // program is started once.
  bool verified = false;
  if (asset->hash_algo && *asset->hash_algo == "sha256") {
    if (!asset->hash_value || asset->hash_value->empty()) throw Error("asset hash_algo=sha256 但 hash_value 为空");
    // Only the release's value is lowered, so a hash published in upper case still matches.
    if (util::ascii_lower(*asset->hash_value) != digest)
      throw Error(
          fmt::format("SHA256 校验失败：\n  expected: {}\n  actual:   {}\n\n提示：可能是中间人攻击 / asset "
                      "被替换，已中止安装",
                      *asset->hash_value, digest));
    ctx.out().print("✓ SHA256 校验通过\n");
    verified = true;
  } else {
    ctx.err().print("⚠ asset 未提供 SHA256（hash_algo={}），跳过校验\n", asset->hash_algo.value_or("none"));
  }

  // Only now is the disk touched, and the old folder only once the new one is whole.
  util::FileLock lock(lock_target(p.root, p.source.name));
  // Declared after the lock and therefore destroyed before it, also when an exception leaves the
  // function. The check comes next and before create(), so a refusal happens before the work
  // folder is made.
  Staging st(p.root, p.source.name);
  check_still_current(p.root, p.source.name, req.force, req.replacing, ExtensionKind::Binary);
  st.create();
  std::string file = p.source.name + (os_word() == "windows" ? ".exe" : "");
  // The file is written under the staged path, but the manifest and the messages name the final
  // one, where it will be after the commit.
  auto staged_prog = st.dir() / file;
  auto prog = st.final_dir() / file;
  try {
    // The work folder is this run's own: the folder's rename is the atomic step.
    util::write_new_file(staged_prog, resp.body, 0700);
  } catch (const Error& e) {
    throw Error("写入临时 binary 失败：" + shown(staged_prog), e.causes());
  }
  // The file was created with 0700, for its owner alone; this lets other users read and run it.
  if (::chmod(staged_prog.c_str(), 0755) != 0) throw Error(std::strerror(errno));

  auto m = base_manifest(p.source.name, ExtensionKind::Binary);
  m.extension.host = p.source.host;
  m.extension.owner = p.source.owner;
  m.extension.repo = p.source.repo;
  m.extension.tag = tag;
  m.extension.pinned = pin.has_value();
  m.install.binary_path = prog.string();
  m.install.checksum_sha256 = digest;
  // Written beside the staged program, so the commit brings program and manifest into place
  // together.
  write_manifest_in(m, st.dir(), nullptr);
  // What the extension keeps beside its program (its settings, its data) is
  // the user's: an upgrade carries it into the new folder.
  if (req.replacing && is_dir(st.final_dir())) st.carry_over(own_files(p.source.name));
  st.commit();

  if (verified) {
    // Only a program whose digest the release vouches for is run here.
    util::SpawnOptions o;
    // Runs from the final path, after the commit. A failed start only prints a warning and undoes
    // nothing, and the program's exit status is not looked at.
    o.argv = {prog.string(), "--help"};
    o.stdin_null = true;
    try {
      util::run_process(o);
    } catch (const Error& e) {
      ctx.err().print("⚠ sanity check 失败：{}（可能 binary 损坏或缺 interpreter）\n", os_cause(e));
    }
  }
  ctx.out().print("✓ extension 'quarn-{}' 安装成功\n  版本：{}\n  位置：{}\n", p.short_name, tag, prog.string());
  if (pin) ctx.out().print("  pinned：是（upgrade --all 会跳过；--force 可强制升级）\n");
}

// Runs a trivial command instead of searching PATH, so an sh that exists but cannot run is refused
// as well. A throw and a non-zero exit mean the same here.
void probe_sh() {
  util::SpawnOptions o;
  o.argv = {"sh", "-c", "exit 0"};
  o.stdin_null = true;
  bool ok = false;
  try {
    ok = util::run_process(o).ok();
  } catch (const Error&) {}
  if (!ok)
    throw Error(
        "Script kind extension 需要 sh，但当前环境找不到可执行的 sh。\n\n            请安装 sh（如 busybox / dash / "
        "bash）或选择 Binary kind extension（不要 --script flag）");
}

// Serves both a new install and an upgrade; only the latter passes `replacing`. The lock is held
// through the clone, so a second run for this extension has to wait for the network too.
void install_script(const std::string& host, const std::string& slug, const std::string& full, const fs::path& root,
                    bool force, const std::optional<ExtensionManifest>& replacing, core::Context& ctx) {
  std::string url = fmt::format("https://{}/{}.git", host, slug);
  ctx.out().print("📦 git clone {}\n", url);
  ctx.out().flush();
  util::FileLock lock(lock_target(root, full));
  Staging st(root, full);
  check_still_current(root, full, force, replacing, ExtensionKind::Script);
  {
    // st.create() is not called in this way: git clone makes the work folder itself, and only the
    // root above it has to exist.
    std::error_code ec;
    fs::create_directories(root, ec);
  }
  // Run in the work folder the clone is made in.
  util::ProcessResult r = run_git_quiet(st.dir().parent_path(), {"clone", "--depth=1", "--", url, st.dir().string()});
  if (!r.ok()) throw Error(fmt::format("git clone 失败:\n{}\n\nClone URL: {}", util::repair_utf8(r.err), url));
  auto staged_script = st.dir() / full;
  // Used for messages and the manifest; the checks and the chmod work on the staged copy.
  auto script = st.final_dir() / full;
  std::error_code ec;
  // symlink_status does not follow links, so a symbolic link with the right name is refused like a
  // missing file.
  if (!fs::is_regular_file(fs::symlink_status(staged_script, ec)))
    throw Error(
        fmt::format("git clone 完成但找不到 shebang 脚本: {}\n\n预期: {}/{} (与 extension 命令名一致，无后缀)\n提示: "
                    "Script kind extension 的仓库根应有同名 shebang 脚本（含 #!/bin/sh 或 #!/usr/bin/env bash）",
                    shown(script), shown(st.final_dir()), full));
  if (::chmod(staged_script.c_str(), 0755) != 0) throw Error("chmod +x 失败：" + shown(script), {std::strerror(errno)});
  // The fallback when rev-parse fails or prints nothing. Otherwise the tag is built from the short
  // commit hash, such as "git-1a2b3c4".
  std::string tag = "main";
  util::SpawnOptions g = core::git_in_own_folder(st.dir(), {"rev-parse", "--short", "HEAD"});
  try {
    auto rr = util::run_process(g);
    std::string_view h = util::trim_unicode_space(rr.out);
    if (rr.ok() && !h.empty()) tag = "git-" + std::string(h);
  } catch (const Error&) {}
  auto m = base_manifest(full, ExtensionKind::Script);
  // Splits at the first slash: "me/quarn-foo" gives owner "me" and repo "quarn-foo". Further
  // slashes would stay in repo.
  auto slash = slug.find('/');
  m.extension.host = host;
  m.extension.owner = slug.substr(0, slash);
  m.extension.repo = slug.substr(slash + 1);
  m.extension.tag = tag;
  m.install.binary_path = script.string();
  write_manifest_in(m, st.dir(), "写 manifest 失败：");
  // An upgrade keeps what the extension kept beside its clone.
  if (replacing && is_dir(st.final_dir())) st.carry_over(paths_of_clone(st.final_dir(), full));
  st.commit();
  ctx.out().print("✓ Script extension '{}' 安装成功\n  Clone from: {}\n  Tag: {}\n  Script: {}\n", full, url, tag,
                  script.string());
}

// Installs only a manifest that points at the project folder; nothing is built or copied. The
// extension's name comes from Cargo.toml, not from the folder's name.
void install_local(const std::string& argument, bool force, const std::vector<std::string>& builtins,
                   core::Context& ctx) {
  std::string_view arg = util::trim_unicode_space(argument);
  std::error_code ec;
  // Makes the path absolute and resolves links, since the manifest keeps it and later calls may
  // come from another directory. It fails for a path that does not exist.
  fs::path dir = fs::canonical(fs::path(std::string(arg)), ec);
  if (ec) throw Error(fmt::format("解析本地路径失败：{}", arg), {ec.message()});
  if (!fs::is_directory(dir, ec)) throw Error("本地路径不是目录：" + shown(dir));
  auto cargo = dir / "Cargo.toml";
  if (!fs::is_regular_file(cargo, ec))
    throw Error(
        fmt::format("{} 不是 cargo project（缺 Cargo.toml）\n\n提示：Local kind extension 必须是 cargo project；先 "
                    "'quarnctl ext create <NAME>' 生成模板",
                    shown(dir)));
  std::optional<std::string> text;
  try {
    // Reads at most 4 MiB (4 << 20 bytes).
    text = util::read_regular_file(cargo, std::size_t{4} << 20);
  } catch (const Error& e) {
    throw Error("读 Cargo.toml 失败：" + shown(cargo), {os_cause(e)});
  }
  toml::table doc;
  try {
    // A read that returns no text is parsed as an empty document, which then fails on the missing
    // name below.
    doc = core::parse_toml(text.value_or(""));
  } catch (const toml::parse_error& e) {
    throw Error("解析 Cargo.toml 失败：" + shown(cargo), {std::string(e.description())});
  }
  // Null for a missing [package] table, a missing name and a name that is no string, so one
  // message covers the three.
  auto* name_node = doc["package"]["name"].as_string();
  if (!name_node) throw Error("Cargo.toml 缺 [package].name 字段");
  std::string full = name_node->get();
  if (full.rfind("quarn-", 0) != 0)
    throw Error(
        fmt::format("Cargo.toml [package].name = '{0}' 必须以 'quarn-' 开头才能作为 extension\n\n提示：rename "
                    "Cargo.toml 的 name 字段为 'quarn-{0}'",
                    full));
  std::string short_name = full.substr(6);
  // The name comes from a file and becomes a folder name, so it is checked before any path is
  // built from it.
  require_extension_name(short_name);
  if (is_builtin(builtins, short_name))
    throw Error(
        fmt::format("extension 命令名 '{}' 与 quarnctl 内置子命令冲突。\n\n提示：rename Cargo.toml "
                    "[package].name 为 '{}-x' 或类似",
                    short_name, full));
  fs::path root = extensions_dir();
  if (is_dir(root / full) && !force) throw_installed(ExtensionKind::Local, full, short_name);
  util::FileLock lock(lock_target(root, full));
  Staging st(root, full);
  // No manifest is being replaced, so only force decides whether an existing folder may go, and
  // nothing is carried over from it.
  check_still_current(root, full, force, std::nullopt, ExtensionKind::Local);
  st.create();
  auto m = base_manifest(full, ExtensionKind::Local);
  m.extension.host = "local";
  m.extension.owner = "local";
  m.extension.repo = dir.string();
  m.extension.tag = "local-dev";
  // Text for people, not a path to open: which of the two builds is meant stays undecided here.
  // The folder itself is kept in m.local.
  m.install.binary_path = "→ " + dir.string() + "/target/{release,debug}/" + full;
  m.local = LocalInfo{dir};
  write_manifest_in(m, st.dir(), "写 manifest 失败：");
  st.commit();
  ctx.out().print(
      "✓ Local extension '{}' 安装成功\n  开发目录: {}\n  命令调用: quarnctl {}\n\n提示：修改 src/ 后运行 'cargo build "
      "--release'（或 'cargo build' 走 debug fallback），\nquarnctl 调用时自动 pick 最新 binary 不需重装。\n",
      full, dir.string(), short_name);
}

}  // namespace

// A path-like argument is tested first, so it is installed as a local project even when script is
// set. A pin is refused for local and script installs before any other work, as neither has a
// release to pin.
void install_extension(const InstallRequest& req, core::Context& ctx) {
  if (is_local_path_input(req.argument)) {
    if (req.pin)
      throw Error(
          "Local kind extension 不支持 --pin\n\n提示：Local kind 用 manifest [local] path 跟踪开发目录，\n没有 release "
          "tag "
          "概念。需要发布版本请走 cargo build + git tag + ext install <user>/quarn-foo");
    install_local(req.argument, req.force, req.builtin_names, ctx);
    return;
  }
  if (req.script) {
    if (req.pin)
      throw Error(
          "Script kind 不支持 --pin\n\n提示：Script kind 用 git clone 拉 default branch；需要 pin 版本请 fork 仓库后改 "
          "branch / 自己 git checkout");
    // Comes before prepare, so a machine without sh is told so before the source is resolved.
    probe_sh();
    Prepared p = prepare(req.argument, req.force, true, req.builtin_names, ctx);
    install_script(p.source.host, format_repo_slug(p.source), p.source.name, p.root, req.force, req.replacing, ctx);
    return;
  }
  Prepared p = prepare(req.argument, req.force, false, req.builtin_names, ctx);
  install_binary(p, req, ctx);
}

// The upgrade entry for script extensions. It skips prepare and with it the checks of the built-in
// names and the minimum version, so the caller must bring a full name that starts with "quarn-".
// The force value passed on is not consulted, because check_still_current decides by the manifest
// in `replacing`.
void install_script_from(const std::string& host, const std::string& slug, const std::string& full_name,
                         const ExtensionManifest& replacing, core::Context& ctx) {
  probe_sh();
  install_script(host, slug, full_name, extensions_dir(), true, replacing, ctx);
}

}  // namespace quarn::cli::extension
