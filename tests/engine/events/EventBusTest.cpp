// The bus exactly as the game relies on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/events/EventBus.h"

using namespace yishou;

// Checks which handlers a publish on the name-keyed bus reaches, in what order, and what happens
// when a handler publishes, subscribes or clears during the walk. The bus is static, so handlers
// would carry over between tests. Many of them capture a test's locals by reference, so they must
// be cleared before another test can publish the same name.
class EventBusTest : public ::testing::Test {
 protected:
  void SetUp() override { EventBus::ClearAll(); }
  void TearDown() override { EventBus::ClearAll(); }
};

TEST_F(EventBusTest, NoSubscriberDoesNothing) { EventBus::Publish("CanEat", true); }

TEST_F(EventBusTest, WrongArgumentTypeReachesNoHandler) {
  int calls = 0;
  EventBus::On("CanEat", [&](bool) { ++calls; });
  // C++ would convert both 1 and 1.0f to bool, but the bus matches argument types without
  // converting.
  EventBus::Publish("CanEat", 1);      // int, not bool
  EventBus::Publish("CanEat", 1.0f);
  EventBus::Publish("CanEat");
  EXPECT_EQ(calls, 0);
  EventBus::Publish("CanEat", true);
  EXPECT_EQ(calls, 1);
}

TEST_F(EventBusTest, HandlersRunInSubscriptionOrder) {
  std::vector<int> order;
  EventBus::On("BossComing", [&] { order.push_back(1); });
  EventBus::On("BossComing", [&] { order.push_back(2); });
  EventBus::Publish("BossComing");
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(EventBusTest, NestedPublishRunsBeforeReturning) {
  std::vector<std::string> log;
  EventBus::On("EnableSkill", [&](bool on, std::string name) { log.push_back("enable " + name); });
  EventBus::On("ChangeSkill", [&](int) {
    log.push_back("change");
    // The explicit std::string gives the argument the type the handler takes; a bare literal would
    // be a character pointer.
    EventBus::Publish("EnableSkill", true, std::string("霜落"));
    log.push_back("after");
  });
  EventBus::Publish("ChangeSkill", 3);
  EXPECT_EQ(log, (std::vector<std::string>{"change", "enable 霜落", "after"}));
}

TEST_F(EventBusTest, ClearAllThenResubscribeRegistersOnce) {
  int calls = 0;
  auto subscribe = [&] { EventBus::On("UpdatePlayerHp", [&] { ++calls; }); };
  subscribe();
  EventBus::ClearAll();  // leaving the world
  subscribe();           // entering it again
  EventBus::Publish("UpdatePlayerHp");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(EventBus::HandlerCount("UpdatePlayerHp"), 1u);
}

TEST_F(EventBusTest, ClearAllInsideAHandlerIsSafe) {
  int second = 0;
  EventBus::On("X", [] { EventBus::ClearAll(); });
  EventBus::On("X", [&] { ++second; });
  EventBus::Publish("X");
  EXPECT_EQ(second, 1);  // the walk finishes on the list it started with
  // The list is empty by now, so the count stays at 1.
  EventBus::Publish("X");
  EXPECT_EQ(second, 1);
}

TEST_F(EventBusTest, SubscriberAddedDuringPublishWaits) {
  int late = 0;
  EventBus::On("X", [&] { EventBus::On("X", [&] { ++late; }); });
  EventBus::Publish("X");
  EXPECT_EQ(late, 0);
  // Runs the handler added by the first publish and adds another, which waits in turn, so late is
  // 1 and not 2.
  EventBus::Publish("X");
  EXPECT_EQ(late, 1);
}

TEST_F(EventBusTest, DeadOwnerSkipped) {
  bool alive = true;
  int calls = 0;
  // The third argument is asked at publish time: it would still be true here, but is false by the
  // time of the publish.
  EventBus::On("X", [&] { ++calls; }, [&] { return alive; });
  alive = false;
  EventBus::Publish("X");
  EXPECT_EQ(calls, 0);
}

TEST_F(EventBusTest, SecondSignatureForSameNameIgnored) {
  int calls = 0;
  EventBus::On("ShowItemInfo", [&](bool) { ++calls; });
  // Adding 100 makes a stray call to this handler stand out from a repeated call to the first one.
  EventBus::On("ShowItemInfo", [&](int) { calls += 100; });
  EventBus::Publish("ShowItemInfo", false);
  EXPECT_EQ(calls, 1);
}
