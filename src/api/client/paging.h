#pragma once
// Walking the pages of a list operation.
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace quarn::api {

inline constexpr std::int64_t kPageSize = 100;

// Calls fetch(page, page_size) for page 1, 2, ... with page size 100 until a
// page holds fewer than 100 items, or until a page equals the one before it
// (a platform that ignores the page parameter would otherwise be walked
// forever; the repeat is not added again). Returns every item in page order.
// The first error ends the walk and is passed on.
template <class Fetch>
auto paginate(Fetch&& fetch) -> std::decay_t<decltype(fetch(std::int64_t{1}, std::int64_t{1}))> {
  using List = std::decay_t<decltype(fetch(std::int64_t{1}, std::int64_t{1}))>;
  List all;
  List previous;
  for (std::int64_t page = 1;; ++page) {
    List items = fetch(page, kPageSize);
    std::size_t n = items.size();
    if constexpr (std::equality_comparable<List>) {
      if (page > 1 && n > 0 && items == previous) return all;
    }
    if (n < static_cast<std::size_t>(kPageSize)) {
      all.insert(all.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
      return all;
    }
    all.insert(all.end(), items.begin(), items.end());
    previous = std::move(items);
  }
}

// `url` with page=N&page_size=S in its query, replacing any page or
// page_size already there. A fragment is dropped (it is never sent), so the
// parameters can never end up after a "#".
std::string page_url(std::string_view url, std::int64_t page, std::int64_t page_size);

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
