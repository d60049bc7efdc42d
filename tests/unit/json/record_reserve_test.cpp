// Lists of records reserve room from the text they are read from: whatever
// the nesting, what they hold stays a small multiple of the text.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "json/record.h"
#include "json/record_codec.h"

namespace quarn::json::test {

QUARN_RECORD(Leaf, "Leaf", (name, "name", std::string), (size, "size", std::int64_t));
QUARN_RECORD(Branch, "Branch", (id, "id", std::int64_t), (leaves, "leaves", std::vector<Leaf>));
QUARN_RECORD(Trunk, "Trunk", (tag, "tag", std::string), (branches, "branches", std::vector<Branch>),
             (leaves, "leaves", std::vector<Leaf>));
QUARN_RECORD(Page, "Page", (data, "data", std::vector<Trunk>), (more, "more", std::vector<Trunk>));

QUARN_RECORD_CODEC(Leaf, Branch, Trunk, Page)

namespace {

// The bytes a list holds (its capacity) and the bytes its elements fill.
struct Held {
  std::size_t reserved = 0;
  std::size_t used = 0;
  template <class T>
  void add(const std::optional<std::vector<T>>& v) {
    if (!v) return;
    reserved += v->capacity() * sizeof(T);
    used += v->size() * sizeof(T);
  }
};

Held held(const std::vector<Trunk>& trunks) {
  Held h;
  h.reserved += trunks.capacity() * sizeof(Trunk);
  h.used += trunks.size() * sizeof(Trunk);
  for (const auto& t : trunks) {
    h.add(t.branches);
    h.add(t.leaves);
    if (t.branches)
      for (const auto& b : *t.branches) h.add(b.leaves);
  }
  return h;
}

std::string leaves_text(std::mt19937& rng, int max) {
  std::string out = "[";
  const int n = static_cast<int>(rng() % static_cast<unsigned>(max + 1));
  for (int i = 0; i < n; ++i) {
    if (i) out += ',';
    out += fmt::format(R"({{"name":"leaf-{}","size":{}}})", rng() % 1000, rng() % 100000);
  }
  return out + "]";
}

// Trunks of random shape; the first one small or large, as lists come.
std::string trunks_text(std::mt19937& rng, int count) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) {
    if (i) out += ',';
    const bool tiny = i == 0 && rng() % 2 == 0;
    if (tiny) {
      out += "{}";
      continue;
    }
    out += fmt::format(R"({{"tag":"t{}","leaves":{},"branches":[)", i, leaves_text(rng, 4));
    const int branches = static_cast<int>(rng() % 4);
    for (int b = 0; b < branches; ++b) {
      if (b) out += ',';
      out += fmt::format(R"({{"id":{},"leaves":{}}})", b, leaves_text(rng, 3));
    }
    out += "]}";
  }
  return out + "]";
}

TEST(JsonRecordReserve, NestedListsHoldASmallMultipleOfTheText) {
  for (unsigned seed = 1; seed <= 24; ++seed) {
    std::mt19937 rng(seed);
    const int count = 200 + static_cast<int>(rng() % 3000);
    SCOPED_TRACE(fmt::format("seed {} count {}", seed, count));
    // The list alone, inside an object, and beside a second list.
    const std::string list = trunks_text(rng, count);
    const auto top = decode<std::vector<Trunk>>(list);
    Held h = held(top);
    EXPECT_LE(h.reserved, 2 * h.used + 4 * list.size());

    const std::string page = fmt::format(R"({{"data":{},"more":{}}})", list, trunks_text(rng, count / 2));
    const auto p = decode<Page>(page);
    ASSERT_TRUE(p.data && p.more);
    Held both = held(*p.data);
    Held more = held(*p.more);
    both.reserved += more.reserved;
    both.used += more.used;
    EXPECT_LE(both.reserved, 2 * both.used + 4 * page.size());
    EXPECT_EQ(p.data->size(), static_cast<std::size_t>(count));
  }
}

TEST(JsonRecordReserve, ALongListStillReservesOnceFromItsFirstElement) {
  std::mt19937 rng(7);
  std::string list = "[";
  for (int i = 0; i < 5000; ++i) list += fmt::format(R"({}{{"name":"n{}","size":{}}})", i ? "," : "", i, i);
  list += "]";
  const auto leaves = decode<std::vector<Leaf>>(list);
  ASSERT_EQ(leaves.size(), 5000u);
  // Alike elements: the guess is close, so no growth doubled the list.
  EXPECT_LT(leaves.capacity(), leaves.size() * 3 / 2);
}

}  // namespace
}  // namespace quarn::json::test
