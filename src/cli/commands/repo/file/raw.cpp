// quarnctl repo file raw
#include <cstdint>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo::file {
namespace {

using namespace defs;

struct RawArgs {
  std::string ref;
  std::string path;
  std::int64_t max_bytes = 0;
};

}  // namespace

Command raw_command() {
  return Cmd<RawArgs>("raw")
      .about_("拿文件原始内容（输出到 stdout）")
      .arg(&RawArgs::ref, pos("ref", "REF", "Ref（分支名 / commit sha / tag 名）").required_())
      .arg(&RawArgs::path, pos("path", "PATH", "文件路径").required_())
      .arg(&RawArgs::max_bytes,
           i64_opt("max_bytes", "max-bytes", "MAX_BYTES",
                   "文件大小上限（字节，0 表示用 gitConfig.RawFileLimitInByte 默认值）", DefaultConst::I64_0));
}

}  // namespace quarn::cli::repo::file
