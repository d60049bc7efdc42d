#include "cli/kit/batch.h"

#include <atomic>
#include <exception>
#include <string>

#include <fmt/format.h>

#include "cli/kit/failure_text.h"
#include "util/concurrent.h"
#include "util/error.h"

namespace quarn::cli {
namespace batch_detail {

std::size_t run_indexed(std::size_t count, std::size_t bound, const std::function<bool(std::size_t)>& job) {
  std::atomic<std::size_t> failed{0};
  // Each worker takes the next index as soon as its item has finished, so at
  // most `bound` items are unfinished and a slow item holds back no other.
  util::run_bounded(count, bound, [&](std::size_t i) {
    bool ok = false;
    try {
      ok = job(i);
    } catch (...) {
      ok = false;
    }
    if (!ok) failed.fetch_add(1);
  });
  return failed.load();
}

}  // namespace batch_detail

bool delete_labelled(const core::Context& ctx, std::string_view label, const std::function<void()>& deletion) {
  std::string line;
  bool ok = true;
  try {
    deletion();
    line = fmt::format("✓ 已删除：{}\n", label);
  } catch (const std::exception& e) {
    ok = false;
    line = fmt::format("✗ 删除失败：{}, 错误：{}\n", label, failure_text(e));
  } catch (...) {
    ok = false;
    line = fmt::format("✗ 删除失败：{}, 错误：{}\n", label, "未知错误");
  }
  ctx.err().print(line);
  return ok;
}

void fail_if_any(std::size_t failed, std::string_view what) {
  if (failed != 0) throw Error(fmt::format("{}清理完成，但有 {} 个删除失败", what, failed));
}

}  // namespace quarn::cli
