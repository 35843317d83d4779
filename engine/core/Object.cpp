#include "engine/core/Object.h"

#include <vector>

namespace yishou {
namespace {
struct Slot {
  Object* object = nullptr;
  uint32_t generation = 0;
};
struct Registry {
  std::vector<Slot> slots;
  std::vector<uint32_t> free;
  size_t live = 0;
};
Registry& R() { static Registry r; return r; }
}  // namespace

Object::Object() {
  auto& r = R();
  if (!r.free.empty()) {
    slot_ = r.free.back();
    r.free.pop_back();
  } else {
    slot_ = uint32_t(r.slots.size());
    r.slots.push_back({});
  }
  Slot& s = r.slots[slot_];
  s.object = this;
  generation_ = ++s.generation;
  ++r.live;
}

Object::~Object() {
  auto& r = R();
  r.slots[slot_].object = nullptr;
  r.free.push_back(slot_);
  --r.live;
}

Object* Object::Resolve(uint32_t slot, uint32_t generation) {
  auto& r = R();
  if (slot >= r.slots.size()) return nullptr;
  const Slot& s = r.slots[slot];
  return s.generation == generation ? s.object : nullptr;
}

size_t Object::LiveCount() { return R().live; }

}  // namespace yishou
