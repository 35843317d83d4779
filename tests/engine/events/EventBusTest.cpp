// The bus as the game relies on it: typed events, subscriptions that end
// with their owner, a stable delivery order, and a loud wrong payload.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/events/EventBus.h"

using namespace yishou;

namespace {

// Each test names its own events: channels live for the whole program.
struct Ping {
  static constexpr std::string_view name = "Test.Ping";
  int n = 0;
};
struct Pong {
  static constexpr std::string_view name = "Test.Pong";
  std::string text;
};

std::vector<std::string> journal;

TEST(EventBus, NoSubscriberDoesNothing) { EventBus::Publish(Ping{1}); }

TEST(EventBus, DeliveryOrderIsSubscriptionOrderAndStaysSoAcrossDrops) {
  journal.clear();
  auto note = [](std::string tag) { return [tag](const Ping& p) { journal.push_back(tag + std::to_string(p.n)); }; };
  Subscription a = EventBus::On<Ping>(note("a"));
  Subscription b = EventBus::On<Ping>(note("b"));
  Subscription c = EventBus::On<Ping>(note("c"));
  EventBus::Publish(Ping{1});
  b.Drop();
  Subscription d = EventBus::On<Ping>(note("d"));
  EventBus::Publish(Ping{2});
  EXPECT_EQ(journal, (std::vector<std::string>{"a1", "b1", "c1", "a2", "c2", "d2"}));
  EXPECT_EQ(EventBus::HandlerCount(Ping::name), 3u);
}

TEST(EventBus, NestedPublishRunsBeforeReturningAndLateSubscribersWait) {
  journal.clear();
  Subscriptions subs;
  Subscription late;
  subs += EventBus::On<Pong>([](const Pong& p) { journal.push_back("pong " + p.text); });
  subs += EventBus::On<Ping>([&late] {
    journal.push_back("ping");
    EventBus::Publish(Pong{"霜落"});
    if (!late) late = EventBus::On<Ping>([] { journal.push_back("late"); });
    journal.push_back("after");
  });
  EventBus::Publish(Ping{});
  EXPECT_EQ(journal, (std::vector<std::string>{"ping", "pong 霜落", "after"}));
  EventBus::Publish(Ping{});
  EXPECT_EQ(journal.back(), "late");
}

// A handler may drop itself or one that comes after it; neither runs once
// dropped, and a closure that drops itself lives until it returns (ASan
// would see a freed closure run on).
TEST(EventBus, DropsDuringAPublishTakeEffectAtOnce) {
  journal.clear();
  Subscription self, later;
  self = EventBus::On<Ping>([&, tag = std::string("self")] {
    self.Drop();
    later.Drop();
    journal.push_back(tag);  // the closure's own state, still alive
  });
  later = EventBus::On<Ping>([] { journal.push_back("later"); });
  EventBus::Publish(Ping{});
  EventBus::Publish(Ping{});
  EXPECT_EQ(journal, (std::vector<std::string>{"self"}));
  EXPECT_EQ(EventBus::HandlerCount(Ping::name), 0u);
}

TEST(EventBus, MovingASubscriptionKeepsOneHandlerAndAssigningDropsTheOld) {
  int first = 0, second = 0;
  Subscription s = EventBus::On<Ping>([&] { ++first; });
  Subscription moved = std::move(s);
  EventBus::Publish(Ping{});
  moved = EventBus::On<Ping>([&] { ++second; });
  EventBus::Publish(Ping{});
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

// --- owned by a component ---

struct Listener : Component {
  int heard = 0;
  int* total = nullptr;
  void Awake() override {
    // A raw `this`, as a careless subscriber would: only the subscription's
    // end keeps a late publish away from the freed component.
    subscriptions_ += EventBus::On<Ping>([this](const Ping& p) {
      heard += p.n;
      *total += p.n;
    });
  }

 private:
  Subscriptions subscriptions_;
};

TEST(EventBus, ASubscriptionEndsWithItsComponent) {
  Runtime::Reset();
  int total = 0;
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  auto* la = a->AddComponent<Listener>();
  la->total = &total;
  b->AddComponent<Listener>()->total = &total;
  EventBus::Publish(Ping{1});
  EXPECT_EQ(total, 2);
  Destroy(a);
  Runtime::Tick(0.02);  // the destroy takes effect at the end of the frame
  EventBus::Publish(Ping{10});
  EXPECT_EQ(total, 12) << "only the living listener heard the late publish";
  EXPECT_EQ(EventBus::HandlerCount(Ping::name), 1u);
  Runtime::Reset();  // nothing to wipe: the reset's destroys end the rest
  EventBus::Publish(Ping{100});
  EXPECT_EQ(total, 12);
  EXPECT_EQ(EventBus::HandlerCount(Ping::name), 0u);
}

// --- a payload of the wrong type ---

// Another struct that claims "Test.Ping" with another payload.
struct PingAsText {
  static constexpr std::string_view name = "Test.Ping";
  std::string n;
};

TEST(EventBusDeathTest, AWrongPayloadTypeIsLoud) {
  int heard = 0;
  Subscription s = EventBus::On<Ping>([&] { ++heard; });
#ifdef NDEBUG
  // Release: logged as an error (which fails a --strict run), delivered to nobody.
  const int errors = Log::errors;
  EventBus::Publish(PingAsText{"1"});
  Subscription wrong = EventBus::On<PingAsText>([&] { heard += 100; });
  EXPECT_FALSE(wrong);
  EventBus::Publish(Ping{});
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(Log::errors, errors + 2);
#else
  // Debug: a stop with the event's name.
  EXPECT_DEATH(EventBus::Publish(PingAsText{"1"}), "Test\\.Ping");
  EXPECT_DEATH((void)EventBus::On<PingAsText>([] {}), "Test\\.Ping");
#endif
}

}  // namespace
