/*
 * Builds the description of the gpg-key command group: three subcommands with their help texts and
 * arguments, chained onto one top-level command and closed as a group. No handler is attached
 * here, so the tree says what can be typed but not what runs.
 */
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"

namespace quarn::cli {

using namespace defs;

Command define_gpg_key() {
  // A lambda, so that list and add each build their own field list for the help while the names
  // stand in one place.
  auto key_fields = [] {
    return fields({"created_at", "emails", "expired_at", "id", "key_id", "name", "raw_key", "subkeys"});
  };
  const std::string key_file_help = "公钥文件路径；不指定时从 stdin 读";
  // Used as the short help and again as the start of the long help, so a change here reaches both.
  const std::string key_id_help = "GPG key id（QUARN 内部主键，**不是** GPG 标准 `KEY_ID`）";
  return top_level_command("gpg-key")
      .sub(Command("list")
               .about_("列出 GPG 密钥")
               .after_help_(key_fields())
               .arg(opt("keyword", "keyword", "KEYWORD", "搜索关键字").short_('k')))
      .sub(Command("add")
               .about_("添加 GPG 公钥（从文件或 stdin 读 ASCII-armored 格式）")
               .after_help_(key_fields())
               .arg(pos("key_file", "KEY_FILE", key_file_help)
                        .long_help_(key_file_help +
                                    "\n\n公钥须为 ASCII-armored 格式，即 `gpg --armor --export <KEY_ID>` 的输出，"
                                    "以 `-----BEGIN PGP PUBLIC KEY BLOCK-----` 开头。")
                        .type_(ValueType::Path)
                        .hint_(ValueHint::FilePath))
               .arg(opt("title", "title", "TITLE",
                        "key 标题（用于在 QUARN Web 设置页区分多个 key；不指定时 QUARN 服务端按 key 信息自动生成）")
                        .short_('t')))
      .sub(Command("delete")
               .about_("删除指定 GPG 密钥（按 QUARN 内部 id，不是 GPG `KEY_ID`）")
               .arg(pos("key_id", "KEY_ID", key_id_help)
                        .long_help_(key_id_help +
                                    "\n\n从 `quarnctl gpg-key list --json` 取 `id` 字段；或者从 QUARN Web 设置页查看。 "
                                    "add 命令的成功输出也会回显本 id。")
                        .required_())
               .arg(yes_flag()))
      .as_group();
}

}  // namespace quarn::cli
