#include "quillmere/core/ordered_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmere {
namespace {

// Keys that differ only past their first eight bytes, or in length, or are
// empty: the hashed index must still tell them apart.
std::string key(int i) {
  switch (i % 4) {
    case 0: return "key-" + std::to_string(i);
    case 1: return "a-long-shared-prefix/" + std::to_string(i);
    case 2: return std::string(static_cast<std::size_t>(i % 13), 'x') + std::to_string(i);
    default: return std::to_string(i);
  }
}

// Lookups agree with the insertion order at every size, through the switch
// from scanning to the index and its growth, after erasing, and in copies.
TEST(OrderedMap, LookupsFollowInsertionOrderAtEverySize) {
  OrderedMap<int> m;
  EXPECT_EQ(m.index_of(""), OrderedMap<int>::npos);
  for (int n = 0; n < 300; ++n) {
    m.insert_or_assign(key(n), n);
    for (int i = 0; i <= n; ++i) ASSERT_EQ(m.index_of(key(i)), static_cast<std::size_t>(i)) << n << " " << i;
    ASSERT_EQ(m.find(key(n + 1)), nullptr) << n;
    ASSERT_EQ(m.find("key-"), nullptr) << n;
  }
  m.insert_or_assign("", -1);
  EXPECT_EQ(*m.find(""), -1);
  // Replacing keeps the place; inserting an existing key does not add one.
  m.insert_or_assign(key(7), 70);
  EXPECT_EQ(m.index_of(key(7)), 7u);
  EXPECT_EQ(*m.find(key(7)), 70);
  EXPECT_FALSE(m.try_insert(key(8), 0).second);
  EXPECT_EQ(m.size(), 301u);

  OrderedMap<int> copy = m;
  ASSERT_TRUE(m.erase(key(5)));
  EXPECT_EQ(m.find(key(5)), nullptr);
  EXPECT_EQ(m.index_of(key(6)), 5u);
  EXPECT_EQ(m.index_of(key(299)), 298u);
  EXPECT_EQ(copy.index_of(key(5)), 5u);
  EXPECT_EQ(copy.index_of(key(299)), 299u);
  copy.insert_or_assign("new", 1);
  EXPECT_EQ(m.find("new"), nullptr);
  EXPECT_EQ(copy.index_of("new"), 301u);

  std::vector<std::string> order;
  for (const auto& [k, v] : m) order.push_back(k);
  ASSERT_EQ(order.size(), 300u);
  EXPECT_EQ(order[4], key(4));
  EXPECT_EQ(order[5], key(6));

  m.clear();
  EXPECT_EQ(m.find(key(6)), nullptr);
  m.insert_or_assign(key(6), 6);
  EXPECT_EQ(m.index_of(key(6)), 0u);
}

}  // namespace
}  // namespace quillmere
