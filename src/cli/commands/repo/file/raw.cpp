// quarnctl repo file raw
#include <cstdint>
#include <string>

#include "api/ops/git.h"
#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::file {
namespace {

using namespace defs;

struct RawArgs {
  std::string ref;
  std::string path;
  std::int64_t max_bytes = 0;
};

void run(Context& ctx, const RawArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  api::RawFileQuery q;
  q.max_in_byte = a.max_bytes;  // 0 too: the platform's default limit
  std::string bytes = api::get_raw_file_bytes(client, repo, a.ref + "/" + a.path, q);
  // Into a pipe or file the bytes go exactly as received (binary files stay
  // whole); on a terminal they are text for people and cannot drive it.
  if (ctx.out().is_terminal()) ctx.out().print(bytes);
  else ctx.out().raw(bytes);
}

}  // namespace

Command raw_command() {
  return Cmd<RawArgs>("raw", run)
      .about_("拿文件原始内容（输出到 stdout）")
      .arg(&RawArgs::ref, pos("ref", "REF", "Ref（分支名 / commit sha / tag 名）").required_())
      .arg(&RawArgs::path, pos("path", "PATH", "文件路径").required_())
      .arg(&RawArgs::max_bytes,
           i64_opt("max-bytes", "MAX_BYTES", "文件大小上限（字节，0 表示用 gitConfig.RawFileLimitInByte 默认值）",
                   DefaultConst::I64_0));
}

}  // namespace quarn::cli::repo::file
