// The one process-wide table of channels. It is never freed: a subscription
// dropped during the program's exit (a static's destructor) still finds it.
#include "engine/events/EventBus.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "engine/core/Log.h"

namespace yishou {
namespace busdetail {

struct Channel {
  std::string name;
  const std::type_info* type = nullptr;  // payload type, fixed by the first user
  std::vector<std::shared_ptr<Slot>> slots;
  int publishing = 0;
  size_t dropped = 0;  // dropped slots still in the list
};

namespace {
std::unordered_map<std::string, Channel*>& Table() {
  static auto* t = new std::unordered_map<std::string, Channel*>();
  return *t;
}

// Outside any publish of the channel, dropped slots leave the list once
// they are a quarter of it (every drop alone would walk it each time: a
// world's enemies come and go by the thousand).
void Compact(Channel& c, bool always) {
  if (c.publishing > 0 || c.dropped == 0 || (!always && c.dropped * 4 < c.slots.size())) return;
  std::erase_if(c.slots, [](const std::shared_ptr<Slot>& s) { return s->dropped; });
  c.dropped = 0;
}
}  // namespace

Channel* ChannelNamed(std::string_view name) {
  auto& t = Table();
  auto it = t.find(std::string(name));
  if (it != t.end()) return it->second;
  auto* c = new Channel();
  c->name = std::string(name);
  t.emplace(c->name, c);
  return c;
}

bool Admit(Channel* c, const std::type_info& type) {
  if (!c->type) c->type = &type;
  if (*c->type == type) return true;
  Log::Error("EventBus: \"{}\" carries {} but was used with {}; nobody receives it", c->name, c->type->name(),
             type.name());
#ifndef NDEBUG
  // Two event structs claim one name: a programmer's mistake, stopped where it is made.
  std::fprintf(stderr, "EventBus: wrong payload type for \"%s\"\n", c->name.c_str());
  std::abort();
#endif
  return false;
}

void Add(Channel* c, std::shared_ptr<Slot> slot) {
  Compact(*c, false);
  slot->channel = c;
  c->slots.push_back(std::move(slot));
}

void Dropped(Slot& slot) {
  slot.dropped = true;
  // A handler that drops itself is still running: its closure goes when it returns.
  if (slot.running == 0) slot.fn = nullptr;
  if (slot.channel) ++slot.channel->dropped;
}

void Deliver(Channel* c, const void* payload) {
  struct Publishing {
    Channel& c;
    explicit Publishing(Channel& ch) : c(ch) { ++c.publishing; }
    ~Publishing() {
      --c.publishing;
      Compact(c, true);
    }
  } publishing(*c);
  // Handlers added during this publish wait for the next one.
  const size_t n = c->slots.size();
  for (size_t i = 0; i < n; ++i) {
    std::shared_ptr<Slot> s = c->slots[i];  // the list may grow under the call
    if (s->dropped) continue;
    ++s->running;
    s->fn(payload);
    if (--s->running == 0 && s->dropped) s->fn = nullptr;
  }
}

}  // namespace busdetail

void Subscription::Drop() {
  if (!slot_) return;
  busdetail::Dropped(*slot_);
  slot_.reset();
}

size_t EventBus::HandlerCount(std::string_view name) {
  auto& t = busdetail::Table();
  auto it = t.find(std::string(name));
  if (it == t.end()) return 0;
  size_t n = 0;
  for (const auto& s : it->second->slots) n += !s->dropped;
  return n;
}

}  // namespace yishou
