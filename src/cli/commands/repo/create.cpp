// quarnctl repo create
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "api/client/special.h"
#include "api/ops/repositories.h"
#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "core/git.h"
#include "util/error.h"
#include "util/inside.h"
#include "util/process.h"
#include "util/run_folder.h"
#include "util/staged_file.h"
#include "util/text.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

struct CreateArgs {
  std::string name;
  std::optional<std::string> group;
  std::optional<std::string> description;
  std::optional<std::string> license;
  std::optional<std::string> gitignore;
  bool add_readme = false;
  bool private_ = false;
  bool secret = false;
  bool clone = false;
};

namespace fs = std::filesystem;

// ./NAME must be a fresh folder of the current directory: never a path that
// leads elsewhere, and never one that already holds files (they would be
// committed and pushed into the new repository).
void check_clone_target(const std::string& name) {
  // A name that is not plain could point outside the current directory, so it is refused before
  // the disk is looked at.
  if (!util::is_plain_name(name)) throw Error(fmt::format("仓库名称 {} 不能用作本地目录名", name));
  std::error_code ec;
  // symlink_status does not follow links, so a link named like the repository counts as a
  // non-directory and is refused, even when it points to an empty folder.
  auto st = fs::symlink_status(name, ec);
  if (ec || !fs::exists(st)) return;
  // The order matters: is_empty runs only on a real directory, and ec is read after it, so a
  // folder that cannot be listed is refused too.
  if (!fs::is_directory(st) || !fs::is_empty(name, ec) || ec)
    throw Error(fmt::format("目录 ./{} 已存在且不为空，请换一个目录或先移走它", name));
}

// The branch git would make: init.defaultBranch when set, else "main".
std::string initial_branch(const fs::path& dir) {
  // git config --get exits with an error when the key is unset, so r.ok() is false and the
  // fallback applies. A failure to start git ends in the same fallback.
  util::SpawnOptions o = core::git_in_own_folder(dir, {"config", "--get", "init.defaultBranch"});
  try {
    auto r = util::run_process(o);
    if (r.ok() && util::is_valid_utf8(r.out)) {
      std::string b(util::trim_unicode_space(r.out));
      if (!b.empty()) return b;
    }
  } catch (const std::exception&) {}
  return "main";
}

// Where a new repository's first commit is assembled when it is not cloned:
// run folders of the work-folder mechanism, inside the system's temporary
// folder, which is not this program's (neither made nor removed).
util::WorkArea create_area(const fs::path& tmp) { return {tmp, "quarnctl-create-", false}; }

// What earlier creates left there, cut short (a Ctrl-C during the push) or
// killed, goes.
void clear_ended_creates() {
  // Cleanup is optional: if the temporary folder cannot be found this step is skipped, whereas
  // make_temp_workdir turns the same failure into an error.
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  if (!ec) util::settle_ended_runs(create_area(tmp), [](const fs::path&) { return util::Settled::Clear; });
}

// The returned RunFolder stands for the work folder, so the caller has to keep it until the push
// is over.
util::RunFolder make_temp_workdir() {
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  if (ec) throw Error("创建临时目录失败", {ec.message()});
  return util::RunFolder(create_area(tmp));
}

struct InitialFile {
  const char* name;
  std::string text;
};

// Init, commit and push the files; throws the first failing step's error.
void push_initial_files(const fs::path& dir, const std::string& clone_url, const std::vector<InitialFile>& files) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw Error(fmt::format("创建目录 {} 失败", dir.string()), {ec.message()});
  run_git_command(dir, {"init"});
  run_git_command(dir, {"remote", "add", "origin", clone_url});
  // The name is asked for after init, inside the new repository, and applied after the commit, so
  // the push names a branch that exists whatever init called it.
  const std::string branch = initial_branch(dir);
  for (const auto& f : files) util::write_atomic(dir / f.name, f.text, 0666, false);
  run_git_command(dir, {"add", "."});
  // The -c setting overrides a user's commit.gpgsign for this one commit, so no signing key is
  // needed.
  run_git_command(dir, {"-c", "commit.gpgsign=false", "commit", "-m", "Initial commit"});
  run_git_command(dir, {"branch", "-M", branch});
  run_git_command(dir, {"push", "-u", "origin", branch});
}

// Anything that can fail without touching the server comes first: the local target check, then the
// template downloads. A mistyped license name therefore stops the command before a repository
// exists.
void run(Context& ctx, const CreateArgs& a) {
  if (a.clone) check_clone_target(a.name);
  clear_ended_creates();
  const auto& client = ctx.client();

  std::optional<std::string> license_text, gitignore_text;
  if (a.license) {
    try {
      license_text =
          fetch_repo_template_file(client, resolve_template_repo(TemplateKind::License, std::nullopt, ctx.config()),
                                   "templates", *a.license, template_kind_info(TemplateKind::License).suffix);
    } catch (const Error& e) {
      throw Error(fmt::format("获取 license 模板 {} 失败：{}\n用 `quarnctl repo license list` 查看可用值", *a.license,
                              e.chain()));
    }
  }
  if (a.gitignore) {
    try {
      gitignore_text =
          fetch_repo_template_file(client, resolve_template_repo(TemplateKind::Gitignore, std::nullopt, ctx.config()),
                                   "templates", *a.gitignore, template_kind_info(TemplateKind::Gitignore).suffix);
    } catch (const Error& e) {
      throw Error(fmt::format("获取 gitignore 模板 {} 失败：{}\n用 `quarnctl repo gitignore list` 查看可用值",
                              *a.gitignore, e.chain()));
    }
  }

  // The current user is looked up only when no group was given.
  const std::string ns = a.group ? *a.group : api::get_current_user(client).username;
  api::CreateRepoBody body;
  body.description = a.description;
  body.name = a.name;
  // When both flags are set, secret wins over private; with neither the repository is public.
  body.visibility = a.secret ? "secret" : a.private_ ? "private" : "public";
  api::create_repo(client, ns, body);

  const std::string full = fmt::format("{}/{}", ns, a.name);
  ctx.err().print("✓ 已创建仓库 {}\n", full);
  // No separator is inserted, so web_url has to end in a slash.
  const std::string repo_url = fmt::format("{}{}", client.web_url, full);
  const std::string clone_url = fmt::format("{}.git", repo_url);

  // With initial files, --clone does not run git clone: the files are committed and pushed from
  // ./NAME itself, which then remains as the local checkout. Without --clone the same steps run in
  // a temporary folder.
  if (a.license || a.gitignore || a.add_readme) {
    util::RunFolder work;
    if (!a.clone) work = make_temp_workdir();
    const fs::path dir = a.clone ? fs::path(a.name) : work.path();
    std::vector<InitialFile> files;
    if (a.add_readme) {
      files.push_back({"README.md", a.description && !a.description->empty()
                                        ? fmt::format("# {}\n\n{}\n", a.name, *a.description)
                                        : fmt::format("# {}\n", a.name)});
    }
    if (license_text) files.push_back({"LICENSE", *license_text});
    if (gitignore_text) files.push_back({".gitignore", *gitignore_text});
    // The error is kept rather than thrown at once, so that work.remove() runs on success and
    // failure alike before the outcome is reported.
    std::optional<Error> failed;
    try {
      push_initial_files(dir, clone_url, files);
    } catch (const Error& e) {
      failed = e;
    } catch (const std::exception& e) {
      failed = Error(e.what());
    }
    work.remove();
    if (failed) {
      // The repository exists, but without the files the user asked for.
      ctx.err().print("⚠ 仓库已创建但未包含初始文件，请手动添加\n");
      throw Error::wrap("初始文件推送失败", *failed);
    }
    std::string names;
    // Joins the names for the message, for example README.md + LICENSE.
    for (const auto& f : files) names += (names.empty() ? "" : " + ") + std::string(f.name);
    ctx.err().print("✓ 已推送初始文件：{}\n", names);
    if (a.clone) ctx.err().print("✓ 仓库已克隆到 ./{}\n", a.name);
  } else if (a.clone) {
    // Named, as the check above named it.
    run_git_command(fs::current_path(), {"clone", "--", clone_url, a.name});
    ctx.err().print("✓ 仓库已克隆到 ./{}\n", a.name);
  }
  // The URL is the one line written to standard output; progress goes to the error stream, so a
  // script can capture the URL alone.
  ctx.out().print("{}\n", repo_url);
}

}  // namespace

Command create_command() {
  return Cmd<CreateArgs>("create", run)
      .section_("core", 2)
      .about_("创建新仓库")
      .arg(&CreateArgs::name, pos("name", "NAME", "仓库名称").required_())
      .arg(&CreateArgs::group, opt("group", "GROUP", "所属组织（不指定则创建到个人空间）"))
      .arg(&CreateArgs::description, opt("description", "DESCRIPTION", "仓库描述").short_('d'))
      .arg(&CreateArgs::license,
           opt("license", "LICENSE",
               "开源许可证（SPDX ID，如 MIT / Apache-2.0；用 `quarnctl repo license list` 查看可用值）")
               .short_('l'))
      .arg(&CreateArgs::gitignore,
           opt("gitignore", "GITIGNORE",
               ".gitignore 模板（如 Rust / Node / Python；用 `quarnctl repo gitignore list` 查看可用值）")
               .short_('g'))
      .arg(&CreateArgs::add_readme, flag("add-readme", "添加 README 文件（内容为 `# 仓库名` + 描述）"))
      .arg(&CreateArgs::private_, flag("private", "创建私有仓库"))
      .arg(&CreateArgs::secret, flag("secret", "创建加密仓库"))
      .arg(&CreateArgs::clone, flag("clone", "创建后克隆到本地").short_('c'));
}

}  // namespace quarn::cli::repo
