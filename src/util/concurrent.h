#pragma once
// The one way this program runs work on several threads at once: at most
// `bound` operations run together, items start in list order, and a finished
// item makes room for the next. A failure stops no other item
// (map_concurrent_all skips those not started). How many run at once is
// decided here alone, from what the machine allows: no more than the
// open-file limit has room for (util/limits.h), and, when the system makes no
// more threads, on those it made and the calling thread, which always takes
// part, so a fan-out inside another never waits for a thread of its own.
#include <atomic>
#include <cstddef>
#include <exception>
#include <expected>
#include <functional>
#include <semaphore>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace quarn::util {

// A counting semaphore with scoped permits, for tasks that limit themselves.
class Semaphore {
 public:
  explicit Semaphore(std::size_t permits) : sem_(static_cast<std::ptrdiff_t>(permits)) {}

  class Permit {
   public:
    explicit Permit(Semaphore* s) : s_(s) {}
    Permit(Permit&& o) noexcept : s_(std::exchange(o.s_, nullptr)) {}
    Permit& operator=(Permit&&) = delete;
    ~Permit() {
      if (s_) s_->sem_.release();
    }

   private:
    Semaphore* s_;
  };

  // Blocks until a permit is free; the permit returns when the object dies.
  [[nodiscard]] Permit acquire() {
    sem_.acquire();
    return Permit(this);
  }

 private:
  std::counting_semaphore<> sem_;
};

// Runs job(i) for i in [0, count) on at most `bound` threads (0 counts as 1),
// the calling one among them, started in index order; returns when every job
// has. The runner every fan-out goes through; `job` must not throw.
void run_bounded(std::size_t count, std::size_t bound, const std::function<void(std::size_t)>& job);

// Calls `fn` with each item on at most `bound` threads at a time and returns
// each outcome in list order: the value, or the exception the call threw.
template <class Item, class Fn>
auto map_concurrent(std::vector<Item> items, std::size_t bound, Fn fn)
    -> std::vector<std::expected<std::invoke_result_t<Fn&, Item&&>, std::exception_ptr>> {
  using R = std::invoke_result_t<Fn&, Item&&>;
  std::vector<std::expected<R, std::exception_ptr>> out;
  out.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) out.emplace_back(std::unexpected(std::exception_ptr{}));
  run_bounded(items.size(), bound, [&](std::size_t i) {
    try {
      if constexpr (std::is_void_v<R>) {
        fn(std::move(items[i]));
        out[i] = {};
      } else {
        out[i] = fn(std::move(items[i]));
      }
    } catch (...) {
      out[i] = std::unexpected(std::current_exception());
    }
  });
  return out;
}

// All or nothing: calls `fn` with each item as map_concurrent does, except that
// once a call fails the calls not yet started are skipped. The first failure
// in list order is rethrown; else the values come back in list order.
template <class Item, class Fn>
auto map_concurrent_all(std::vector<Item> items, std::size_t bound, Fn fn)
    -> std::vector<std::invoke_result_t<Fn&, Item&&>> {
  using R = std::invoke_result_t<Fn&, Item&&>;
  struct Skipped {};
  std::atomic<bool> stop{false};
  auto results = map_concurrent(std::move(items), bound, [&](Item&& item) -> R {
    if (stop.load()) throw Skipped{};
    try {
      return fn(std::move(item));
    } catch (...) {
      stop.store(true);
      throw;
    }
  });
  std::vector<R> out;
  out.reserve(results.size());
  std::exception_ptr first;
  for (auto& r : results) {
    if (r) {
      out.push_back(std::move(*r));
      continue;
    }
    try {
      std::rethrow_exception(r.error());
    } catch (const Skipped&) {
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
  return out;
}

// The message of an exception held in an exception_ptr ("未知错误" when it
// holds nothing or no standard exception).
std::string exception_text(const std::exception_ptr& e);

}  // namespace quarn::util
