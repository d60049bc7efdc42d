// quarnctl download lfs-link
#include <optional>
#include <string>

#include "api/client/encode.h"
#include "api/ops/transfer_downloads.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "util/text.h"

namespace quarn::cli::download {
namespace {

using namespace defs;

struct LfsLinkArgs {
  std::string oid;
  std::optional<std::string> name;
};

// Asks the API for the link as text and prints it as one line on stdout, with surrounding
// whitespace trimmed so that a script can use it directly.
void run(Context& ctx, const LfsLinkArgs& a) {
  const auto& c = ctx.client();
  std::string url = api::get_lfs_link.url(c, c.repo, a.oid);
  // Form encoding keeps an "&" or a space in the name inside the one value. Without a name the
  // query is left off.
  if (a.name) url = api::with_query(url, api::form_encode({{"name", *a.name}}));
  std::string text = api::get_text(c, url);
  ctx.out().print("{}\n", util::trim_unicode_space(text));
}

}  // namespace

// oid is required, so run can use it unchecked.
Command lfs_link_command() {
  return Cmd<LfsLinkArgs>("lfs-link", run)
      .about_("获取 git LFS 文件预签下载链接（不下载文件，输出到 stdout）")
      .arg(&LfsLinkArgs::oid,
           pos("oid", "OID", "LFS 文件的 OID（必填，sha256，可从 `.gitattributes` 跟踪的文件 `git lfs ls-files` 取）")
               .required_())
      .arg(&LfsLinkArgs::name,
           opt("name", "FILENAME", "LFS 文件名称（可选，未提供时默认用 oid 作为文件名）").short_('n'));
}

}  // namespace quarn::cli::download
