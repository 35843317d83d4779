// Typed publish/subscribe. An event is a struct that names itself:
//
//   struct CanEat { static constexpr std::string_view name = "CanEat"; bool canEat = false; };
//   subscriptions_ += EventBus::On<CanEat>([](const CanEat& e) { ... });
//   EventBus::Publish(CanEat{true});
//
// Events travel by name, and each name carries one payload type, fixed by
// its first subscriber or publisher. Another type under the same name (two
// structs that claim one name) is a programmer's mistake: debug builds stop
// with a message naming the event; release builds log it and the publish
// reaches nobody.
//
// On returns a Subscription that ends the handler when it is dropped. A
// component keeps its subscriptions as a member (Subscriptions, declared last
// so that it goes first), so they end with it: nobody wipes the bus, and a
// late publish never reaches a freed subscriber. Handlers run synchronously
// in subscription order; a handler added during a publish waits for the
// next one; one dropped during a publish is not called after the drop.
#pragma once
#include <concepts>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace yishou {

template <class E>
concept BusEvent = std::is_class_v<E> && requires {
  { E::name } -> std::convertible_to<std::string_view>;
};

namespace busdetail {
struct Channel;
struct Slot {
  Channel* channel = nullptr;
  std::function<void(const void*)> fn;
  bool dropped = false;
  int running = 0;  // calls of this handler in progress (a handler may publish again)
};
// The channel of `name`, made on first use; never freed, so callers may
// keep the pointer.
Channel* ChannelNamed(std::string_view name);
// False (and loud) when `name` already carries another payload type.
bool Admit(Channel* c, const std::type_info& type);
void Add(Channel* c, std::shared_ptr<Slot> slot);
void Deliver(Channel* c, const void* payload);
void Dropped(Slot& slot);
}  // namespace busdetail

// One handler's registration; dropping it (destruction, Drop) ends the handler.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::shared_ptr<busdetail::Slot> slot) : slot_(std::move(slot)) {}
  Subscription(Subscription&&) noexcept = default;
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      Drop();
      slot_ = std::move(o.slot_);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Drop(); }

  void Drop();
  explicit operator bool() const { return slot_ != nullptr; }

 private:
  std::shared_ptr<busdetail::Slot> slot_;
};

// A component's subscriptions, dropped together when it goes.
class Subscriptions {
 public:
  Subscriptions& operator+=(Subscription s) {
    if (s) list_.push_back(std::move(s));
    return *this;
  }
  void Clear() { list_.clear(); }
  size_t size() const { return list_.size(); }

 private:
  std::vector<Subscription> list_;
};

class EventBus {
 public:
  // `fn` takes the event (const E&) or nothing.
  template <BusEvent E, class F>
  [[nodiscard]] static Subscription On(F&& fn) {
    busdetail::Channel* c = ChannelOf<E>();
    if (!busdetail::Admit(c, typeid(E))) return {};
    auto slot = std::make_shared<busdetail::Slot>();
    if constexpr (std::is_invocable_v<F&, const E&>)
      slot->fn = [f = std::forward<F>(fn)](const void* p) mutable { f(*static_cast<const E*>(p)); };
    else {
      static_assert(std::is_invocable_v<F&>, "an event handler takes the event (const E&) or nothing");
      slot->fn = [f = std::forward<F>(fn)](const void*) mutable { f(); };
    }
    busdetail::Add(c, slot);
    return Subscription(std::move(slot));
  }

  template <BusEvent E>
  static void Publish(const E& event = {}) {
    busdetail::Channel* c = ChannelOf<E>();
    if (busdetail::Admit(c, typeid(E))) busdetail::Deliver(c, &event);
  }

  // Live handlers of `name` (tests, the developer overlay).
  static size_t HandlerCount(std::string_view name);

 private:
  template <BusEvent E>
  static busdetail::Channel* ChannelOf() {
    static busdetail::Channel* const c = busdetail::ChannelNamed(E::name);
    return c;
  }
};

}  // namespace yishou
