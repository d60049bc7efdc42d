// quarnctl release create
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "api/ops/releases.h"
#include "cli/commands/release/common.h"
#include "cli/commands/release/upload.h"
#include "cli/kit/concurrency.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "util/error.h"

namespace quarn::cli::release {
namespace {

using namespace defs;

// Parsed values of one create call, bound to their arguments in create_command. An unset target or
// notes_file means the option was not given.
struct CreateArgs {
  std::string tag;
  std::string name;
  std::string body;
  std::optional<std::string> notes_file;
  bool draft = false;
  std::optional<std::string> target;
  bool make_latest = false;
  bool prerelease = false;
  // Positional attachments; file_paths holds those given with -f. run joins the two lists.
  std::vector<std::string> files;
  std::vector<std::string> file_paths;
  std::uint8_t concurrency = 5;
};

// Settles concurrency, files and notes first, then creates the release, uploads, publishes and
// prints the page address. Local problems therefore surface before anything exists on the
// platform.
void run(Context& ctx, const CreateArgs& a) {
  transfer::require_concurrency(a.concurrency, kConcurrencyDisplay, 255);
  const auto& c = ctx.client();
  const std::string repo = ctx.repo();
  std::vector<std::string> inputs = a.files;
  // Positional inputs go first. Expansion keeps the first of two equal file names, so a positional
  // app.zip wins over one given with -f.
  inputs.insert(inputs.end(), a.file_paths.begin(), a.file_paths.end());
  std::vector<UploadFile> files;
  // Guarded because expand_upload_files throws on an empty list, while a release without
  // attachments is allowed here.
  if (!inputs.empty()) files = expand_upload_files(ctx, inputs);

  std::optional<std::string> description;
  if (a.notes_file) {
    std::string text;
    try {
      text = read_input_file(*a.notes_file, InputKind::Text, kTextInputMax);
    } catch (const Error& e) {
      throw with_io_cause(fmt::format("读取 notes 文件 {} 失败", *a.notes_file), e);
    }
    // An empty notes file leaves the description unset, the same as an empty --body.
    if (!text.empty()) description = std::move(text);
  } else if (!a.body.empty()) {
    description = a.body;
  }

  api::CreateReleaseBody body;
  body.body = description;
  // With attachments the release starts as a draft, so it is not published while uploads still
  // run. Two files without --draft: created with draft true, both uploaded, then updated to draft
  // false. With --draft the last step is skipped.
  body.draft = a.draft || !files.empty();
  // Given or not, the release is marked the latest.
  (void)a.make_latest;
  body.make_latest = "true";
  body.name = a.name;
  body.prerelease = a.prerelease;
  body.tag_name = a.tag;
  // Without --target the tag name itself is sent as the commitish: -t v1.0 sends v1.0 in both
  // fields.
  body.target_commitish = a.target.value_or(a.tag);
  auto created = api::create_release(c, repo, body);
  const std::string id = created.id.value_or("");
  const std::string tag = created.tag_name.value_or("");

  if (!files.empty()) {
    // Throws if an upload failed, after trying to delete the draft, so the publishing step below
    // is reached only with the full set uploaded.
    upload_created_release_assets(ctx, c, repo, id, files, a.concurrency);
    if (!a.draft) {
      // Only draft is assigned here; the other fields of the update stay unset.
      api::UpdateReleaseBody publish;
      publish.draft = false;
      api::update_release(c, repo, id, publish);
    }
  }
  // The page address goes to standard output, apart from the progress notes on the error stream,
  // so a script can capture it.
  ctx.out().print("{}{}/-/releases/tag/{}\n", c.web_url, repo, tag);
}

}  // namespace

// Binds the arguments to CreateArgs. The body and notes_file conflict is declared on both sides,
// by argument id and not by option spelling.
Command create_command() {
  return Cmd<CreateArgs>("create", run)
      .section_("core", 2)
      .about_("创建 Release")
      .arg(&CreateArgs::tag, opt("tag", "TAG", "Release 的 Tag 名称").short_('t').required_())
      .arg(&CreateArgs::name, opt("name", "NAME", "Release 名称").short_('n').required_())
      .arg(&CreateArgs::body, opt("body", "BODY", "Release 描述（与 `--notes-file` 互斥）")
                                  .short_('b')
                                  .default_("")
                                  .conflicts({"notes_file"}))
      .arg(&CreateArgs::notes_file, opt("notes-file", "FILE", "从文件读 release notes（与 `-b/--body` 互斥）")
                                        .short_('F')
                                        .type_(ValueType::Path)
                                        .hint_(ValueHint::FilePath)
                                        .conflicts({"body"}))
      .arg(&CreateArgs::draft, flag("draft", "标记为草稿（不发布、仅作者可见）").short_('d'))
      .arg(&CreateArgs::target, opt("target", "BRANCH", "目标 commit / 分支 / tag（默认与 `--tag` 相同）"))
      .arg(&CreateArgs::make_latest, flag("make-latest", "是否为最新版本"))
      .arg(&CreateArgs::prerelease, flag("prerelease", "是否为预发布版本").short_('p'))
      .arg(&CreateArgs::files, pos("files", "FILES", "附件：文件路径、glob pattern 或目录（支持多个）").multiple_())
      .arg(&CreateArgs::file_paths, opt("file_paths", "file", "FILE_PATHS", "附件文件路径（可重复，与位置参数合并）")
                                        .short_('f')
                                        .multiple_()
                                        .hint_(ValueHint::FilePath))
      .arg(&CreateArgs::concurrency, concurrency_arg());
}

}  // namespace quarn::cli::release
