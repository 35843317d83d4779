// The one process-wide table. Lists are shared so that a ClearAll inside a
// handler cannot free the list that is being walked.
#include "engine/events/EventBus.h"

#include <spdlog/spdlog.h>

namespace yishou {
namespace {
std::unordered_map<std::string, std::shared_ptr<void>>& Table() {
  static std::unordered_map<std::string, std::shared_ptr<void>> t;
  return t;
}
}  // namespace

std::shared_ptr<EventBus::List> EventBus::ListFor(std::string_view name, std::type_index sig, bool create) {
  auto& t = Table();
  auto it = t.find(std::string(name));
  if (it == t.end()) {
    if (!create) return nullptr;
    auto list = std::make_shared<List>(List{sig, {}});
    t.emplace(std::string(name), list);
    return list;
  }
  auto list = std::static_pointer_cast<List>(it->second);
  if (list->signature != sig) {
    // A subscriber with another signature is a programmer error; a publisher
    // with other types reaches nobody by design.
    if (create) spdlog::error("EventBus: \"{}\" subscribed with a second signature; handler ignored", name);
    return nullptr;
  }
  return list;
}

void EventBus::ClearAll() { Table().clear(); }

size_t EventBus::HandlerCount(std::string_view name) {
  auto it = Table().find(std::string(name));
  return it == Table().end() ? 0 : std::static_pointer_cast<List>(it->second)->handlers.size();
}

}  // namespace yishou
