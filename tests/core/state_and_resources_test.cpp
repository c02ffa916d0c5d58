/*
 * Checks the registry that holds one value per type and the table that hands out ids for shared
 * resources. The registry keeps the first value given for a type, and asking for one that was
 * never given aborts, which is watched from a child process. The table is tested for its ids,
 * typed lookup, closing, clearing and use from several threads.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "core/state/resource_table.hpp"
#include "core/state/state_registry.hpp"
#include "support/scenario.hpp"

using namespace veloro;

namespace {
struct Counter {
  int value = 0;
};
struct Image : Resource {
  int pixels = 0;
};
// Records the close call, so a test holding its own pointer can see it after the table has let go
// of the item.
struct MenuItem : Resource {
  bool closed = false;
  void close() override { closed = true; }
};
}  // namespace

TEST(StateRegistry, KeepsTheFirstValueOfEachType) {
  StateRegistry registry;
  EXPECT_EQ(registry.try_state<Counter>(), nullptr);
  EXPECT_TRUE(registry.manage(Counter{1}));
  Counter* first = &registry.state<Counter>();
  // The refused value must leave the stored one in place, since references handed out earlier
  // still point to it.
  EXPECT_FALSE(registry.manage(Counter{2}));
  EXPECT_EQ(registry.state<Counter>().value, 1);
  EXPECT_EQ(&registry.state<Counter>(), first);  // the address never changes
  EXPECT_TRUE(registry.manage(std::string("other type")));
  EXPECT_EQ(registry.state<std::string>(), "other type");
}

TEST(StateRegistry, StateBeforeManageIsFatalAndNamesTheType) {
  auto result = test::run_scenario([] {
    StateRegistry registry;
    (void)registry.state<Counter>();
  });
  EXPECT_EQ(result.signal, SIGABRT);
  EXPECT_NE(result.err.find("state() called before manage() for "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Counter"), std::string::npos) << result.err;
}

TEST(ResourceTable, AddsUnderDistinctRandomIds) {
  ResourceTable table;
  std::set<ResourceId> ids;
  for (int i = 0; i < 2000; ++i) ids.insert(table.add(std::make_shared<Image>()));
  EXPECT_EQ(ids.size(), 2000u);
  EXPECT_EQ(table.size(), 2000u);
  // Not a counter: consecutive ids are not all one apart.
  int sequential = 0;
  // The set is sorted, so this counts neighbouring ids that differ by one; a plain counter would
  // give 1999 for 2000 ids.
  for (auto it = ids.begin(); std::next(it) != ids.end(); ++it) sequential += (*std::next(it) - *it == 1);
  EXPECT_LT(sequential, 10);
}

TEST(ResourceTable, TypedLookupCloseAndClear) {
  ResourceTable table;
  auto image = std::make_shared<Image>();
  ResourceId image_id = table.add(image);
  auto item = std::make_shared<MenuItem>();
  ResourceId item_id = table.add(item);

  EXPECT_EQ(table.get<Image>(image_id).value(), image);
  // Asking for another type is a bad id, and the object stays.
  auto wrong = table.get<MenuItem>(image_id);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message(), "The resource id " + std::to_string(image_id) + " is invalid.");
  EXPECT_TRUE(table.get<Image>(image_id));

  EXPECT_TRUE(table.close(item_id));
  EXPECT_TRUE(item->closed);
  // The first close removed the entry, so the same id is now a bad one.
  auto again = table.close(item_id);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind(), ErrorKind::BadResourceId);

  // clear releases without closing; a holder keeps its object usable.
  auto held = table.get<Image>(image_id).value();
  table.clear();
  EXPECT_FALSE(table.get<Image>(image_id));
  // The write through one pointer is read through the other, which shows that the table handed out
  // the same object and not a copy.
  held->pixels = 4;
  EXPECT_EQ(image->pixels, 4);
}

TEST(ResourceTable, IsSafeUnderConcurrentUse) {
  ResourceTable table;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        ResourceId id = table.add(std::make_shared<Image>());
        EXPECT_TRUE(table.get<Image>(id));
        // Each thread closes its odd rounds, 250 of 500, so four threads leave 4 * 250 = 1000
        // entries.
        if (i % 2) {
          EXPECT_TRUE(table.close(id));
        }
      }
    });
  }
  // The threads use the table by reference, so they must all finish before it is counted and
  // destroyed.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(table.size(), 1000u);
}
