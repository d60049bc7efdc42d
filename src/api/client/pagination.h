#pragma once
// The one page walk of the list requests: pages 1, 2, ... of one size until
// the walk's rule says the list is complete. Each list keeps its own rule.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace quarn::api {

inline constexpr std::int64_t kPageSize = 100;

// When a page walk ends. Whatever the rule, a failed page ends the walk with
// that failure and nothing gathered is returned.
struct PageRule {
  // The page size asked for.
  std::int64_t page_size = kPageSize;
  // At most this many items are kept (the rest of a page is dropped) and no
  // page is asked for once they are held; 0 or less asks for none. None: no
  // bound.
  std::optional<std::int64_t> limit;
  // A non-empty page equal to the one before it ends the walk and is not
  // kept: a platform that ignores the page parameter would otherwise be
  // walked forever.
  bool stop_on_repeat = true;
  // Whether the page just taken was the last, from its number of items and
  // the number kept so far. None: a page shorter than `page_size` is the last.
  std::function<bool(std::size_t page_items, std::size_t kept)> last_page;
};

// Keeps every item of a page.
struct KeepEvery {
  template <class T>
  bool operator()(const T&) const {
    return true;
  }
};

// Calls fetch(page, rule.page_size) for page 1, 2, ... and gathers, in page
// order, the items that keep(item) accepts, until `rule` ends the walk.
template <class Fetch, class Keep = KeepEvery>
auto walk_pages(const PageRule& rule, Fetch&& fetch, Keep&& keep = {})
    -> std::decay_t<decltype(fetch(std::int64_t{1}, std::int64_t{1}))> {
  using List = std::decay_t<decltype(fetch(std::int64_t{1}, std::int64_t{1}))>;
  List all;
  const auto full = [&] { return rule.limit && static_cast<std::int64_t>(all.size()) >= *rule.limit; };
  if (full()) return all;
  List previous;
  for (std::int64_t page = 1;; ++page) {
    List items = fetch(page, rule.page_size);
    const std::size_t n = items.size();
    if (rule.stop_on_repeat && n > 0 && items == previous) break;
    for (auto& item : items) {
      if (full()) break;
      if (!keep(std::as_const(item))) continue;
      // The page is compared with the next one, so it stays whole then.
      if (rule.stop_on_repeat) all.push_back(item);
      else all.push_back(std::move(item));
    }
    const bool last = rule.last_page ? rule.last_page(n, all.size()) : n < static_cast<std::size_t>(rule.page_size);
    if (last || full()) break;
    if (rule.stop_on_repeat) previous = std::move(items);
  }
  return all;
}

// `url` with page=N&page_size=S in its query, replacing any page or
// page_size already there. A fragment is dropped (it is never sent), so the
// parameters can never end up after a "#".
std::string page_url(std::string_view url, std::int64_t page, std::int64_t page_size);

// Every item of every page of 100, until a page holds fewer than 100 items or
// repeats the one before it (the repeat is not added again). The first error
// ends the walk and is passed on.
template <class Fetch>
auto paginate(Fetch&& fetch) -> std::decay_t<decltype(fetch(std::int64_t{1}, std::int64_t{1}))> {
  return walk_pages(PageRule{}, std::forward<Fetch>(fetch));
}

// The same walk for a list operation whose query record has `page` and
// `page_size`: fetch(query) is called with those two set on a copy of `query`.
template <class Query, class Fetch>
auto paginate_all(Query query, Fetch&& fetch) -> std::decay_t<decltype(fetch(query))> {
  return paginate([&](std::int64_t page, std::int64_t size) {
    query.page = page;
    query.page_size = size;
    return fetch(static_cast<const Query&>(query));
  });
}

}  // namespace quarn::api
