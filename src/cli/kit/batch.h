#pragma once
// The batch runner of the bulk clean-ups: one operation per item, at most
// `bound` of them unfinished at any moment, every item run to its end whatever
// happens to the others, and the number of failures returned.
//
//   std::size_t failed = run_concurrent(std::move(items), kBatchBound, [&](Item it) {
//     return delete_labelled(ctx, label_of(it), [&] { api::delete_x(client, it.id); });
//   });
//   fail_if_any(failed, "Release 附件");
//
// The runner prints nothing; the operation prints its item's line.
#include <cstddef>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/context.h"

namespace quarn::cli {

// Every batch deletion keeps at most this many requests in flight.
inline constexpr std::size_t kBatchBound = 10;

namespace batch_detail {
// Runs job(i) for i in [0, count) through util::run_bounded (started in
// index order, at most `bound` at once, 0 counting as 1); returns how many
// jobs returned false or threw.
std::size_t run_indexed(std::size_t count, std::size_t bound, const std::function<bool(std::size_t)>& job);
}  // namespace batch_detail

// Calls `op` with each item (moved into it), at most `bound` at a time, items
// started in list order, and returns how many failed. An operation fails by
// throwing, or by returning false when it returns bool. An empty list returns
// 0 at once without calling `op`. Never throws.
template <class Item, class Op>
std::size_t run_concurrent(std::vector<Item> items, std::size_t bound, Op op) {
  return batch_detail::run_indexed(items.size(), bound, [&](std::size_t i) -> bool {
    if constexpr (std::is_same_v<std::invoke_result_t<Op&, Item&&>, bool>) {
      return op(std::move(items[i]));
    } else {
      op(std::move(items[i]));
      return true;
    }
  });
}

// Runs `deletion`, then prints on standard error, as one write, either
// "✓ 已删除：{label}" or "✗ 删除失败：{label}, 错误：{error text}". Returns
// whether the deletion succeeded (its error is not rethrown).
bool delete_labelled(const core::Context& ctx, std::string_view label, const std::function<void()>& deletion);

// A batch that had failures ends its command with the error
// "{what}清理完成，但有 {failed} 个删除失败"; 0 does nothing.
void fail_if_any(std::size_t failed, std::string_view what);

}  // namespace quarn::cli
