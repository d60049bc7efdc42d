// quarnctl gpg-key add
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "api/ops/gpg_keys.h"
#include "cli/commands/record_fields.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "util/text.h"

namespace quarn::cli::gpg_key {
namespace {

using namespace defs;

// The text must begin with exactly this line once the surrounding whitespace is gone.
constexpr std::string_view kArmorHeader = "-----BEGIN PGP PUBLIC KEY BLOCK-----";

struct AddArgs {
  std::optional<std::filesystem::path> key_file;
  std::optional<std::string> title;
};

// Reads the key from the file or standard input, checks it locally and only then posts it, so an
// empty or wrongly headed text causes no request. The reply goes out as JSON when that is asked
// for, otherwise as confirmation lines through ctx.err().
void run(Context& ctx, const AddArgs& a) {
  // Without a file the key comes from standard input.
  std::string text;
  try {
    text = read_input(ctx, a.key_file);
  } catch (const Error& e) {
    // This command names the cause inside its own message.
    if (!a.key_file || e.causes().empty()) throw;
    // Keeps just the first cause behind the path, giving `读取 k.asc 失败：<cause>`. An error from
    // standard input, or one without causes, was rethrown unchanged above.
    throw Error(fmt::format("读取 {} 失败：{}", a.key_file->string(), e.causes().front()));
  }
  // Trimming has to come before the header test, which looks at offset 0: one leading blank line
  // would otherwise make a good key fail.
  std::string key(util::trim_unicode_space(text));
  if (key.empty()) throw Error("公钥内容为空（请提供 GPG ASCII-armored 公钥）");
  if (!key.starts_with(kArmorHeader)) throw Error(fmt::format("公钥格式无效：缺少 `{}` 头", kArmorHeader));

  api::AddGpgKeyBody body;
  body.armoredPublicKey = key;
  // An absent --title is sent as an empty name.
  body.name = a.title.value_or("");
  auto created = api::add_gpg_key(ctx.client(), body);

  if (ctx.json()) {
    core::print_json(ctx, created);
    return;
  }
  std::string key_id = created.key_id.value_or("(unknown)");
  if (created.name && !created.name->empty()) ctx.err().print("✓ 已添加 GPG key {}（{}）\n", key_id, *created.name);
  else ctx.err().print("✓ 已添加 GPG key {}\n", key_id);
  // This id, not the key_id printed above, is what delete takes.
  if (created.id) ctx.err().print("id={}（删除时使用：quarnctl gpg-key delete {}）\n", *created.id, *created.id);
}

}  // namespace

Command add_command() {
  const std::string key_file_help = "公钥文件路径；不指定时从 stdin 读";
  return Cmd<AddArgs>("add", run)
      .about_("添加 GPG 公钥（从文件或 stdin 读 ASCII-armored 格式）")
      .after_help_(fields_of<api::GPGPublicKey>())
      .arg(
          &AddArgs::key_file,
          pos("key_file", "KEY_FILE", key_file_help)
              .long_help_(key_file_help + "\n\n公钥须为 ASCII-armored 格式，即 `gpg --armor --export <KEY_ID>` 的输出，"
                                          "以 `-----BEGIN PGP PUBLIC KEY BLOCK-----` 开头。")
              .type_(ValueType::Path)
              .hint_(ValueHint::FilePath))
      .arg(&AddArgs::title,
           opt("title", "TITLE",
               "key 标题（用于在 QUARN Web 设置页区分多个 key；不指定时 QUARN 服务端按 key 信息自动生成）")
               .short_('t'));
}

}  // namespace quarn::cli::gpg_key
