// Typed publish/subscribe keyed by event name.
// All handlers of one name share one signature, fixed by the first
// subscription. A publish whose argument types differ exactly from that
// signature reaches nobody (no conversion: an int never reaches a bool
// handler). Handlers run synchronously in subscription order; nesting is
// allowed; there is no unsubscribe, only ClearAll. A handler may be bound to
// an `alive` test so that it is skipped once its owner is gone.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace yishou {

class EventBus {
 public:
  template <class... Args>
  static void Subscribe(std::string_view name, std::function<void(Args...)> fn,
                        std::function<bool()> alive = {}) {
    auto list = ListFor(name, typeid(Signature<Args...>), true);
    if (!list) return;
    list->handlers.push_back(Handler{
        std::make_shared<std::function<void(Args...)>>(std::move(fn)), std::move(alive)});
  }

  // Deduces the signature from a lambda: Subscribe("CanEat", [](bool b){...}).
  template <class F>
  static void On(std::string_view name, F&& fn, std::function<bool()> alive = {}) {
    Subscribe(name, std::function(std::forward<F>(fn)), std::move(alive));
  }

  template <class... Args>
  static void Publish(std::string_view name, Args... args) {
    auto list = ListFor(name, typeid(Signature<std::decay_t<Args>...>), false);
    if (!list) return;
    // Handlers added during this publish wait for the next one.
    const size_t n = list->handlers.size();
    for (size_t i = 0; i < n; ++i) {
      Handler h = list->handlers[i];
      if (h.alive && !h.alive()) continue;
      (*static_cast<std::function<void(std::decay_t<Args>...)>*>(h.fn.get()))(args...);
    }
  }

  static void ClearAll();
  static size_t HandlerCount(std::string_view name);

 private:
  template <class... Args>
  struct Signature {};
  struct Handler {
    std::shared_ptr<void> fn;
    std::function<bool()> alive;
  };
  struct List {
    std::type_index signature;
    std::vector<Handler> handlers;
  };
  // Returns the list for `name` when its signature matches; null otherwise.
  static std::shared_ptr<List> ListFor(std::string_view name, std::type_index sig, bool create);
};

}  // namespace yishou
