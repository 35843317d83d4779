#include "engine/core/Object.h"

#include <vector>

namespace yishou {

// Owns the slot table behind Object::Resolve. Never freed, so that objects
// that die during the program's exit still find it.
struct ObjectSlots {
  std::vector<Object::Slot> slots;
  std::vector<uint32_t> free;
  size_t live = 0;

  static ObjectSlots& Get() {
    static ObjectSlots* r = new ObjectSlots;
    return *r;
  }
  void Publish() {
    Object::slots_ = slots.data();
    Object::slotCount_ = uint32_t(slots.size());
  }
};

namespace {
ObjectSlots& R() { return ObjectSlots::Get(); }
}  // namespace

Object::Object() {
  auto& r = R();
  if (!r.free.empty()) {
    slot_ = r.free.back();
    r.free.pop_back();
  } else {
    slot_ = uint32_t(r.slots.size());
    r.slots.push_back({});
    r.Publish();  // the table may have moved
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

size_t Object::LiveCount() { return R().live; }

}  // namespace yishou
