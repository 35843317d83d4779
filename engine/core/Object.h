// Base of everything that can die (game objects, components), and the
// generation-checked weak reference `Handle<T>` that every closure, timer,
// tween and routine holds instead of a raw pointer. A handle reads empty once
// its object has been freed; slots are reused with a new generation.
#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace yishou {

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  uint32_t slot() const { return slot_; }
  uint32_t generation() const { return generation_; }
  // Stable id for this life of the slot (slot and generation), used as an owner key.
  uint64_t instanceId() const { return (uint64_t(generation_) << 32) | slot_; }

  // Inline: every handle dereference comes here (a call each was 5 % of a
  // world frame). The table is plain data that Object.cpp grows.
  static Object* Resolve(uint32_t slot, uint32_t generation) {
    if (slot >= slotCount_) return nullptr;
    const Slot& s = slots_[slot];
    return s.generation == generation ? s.object : nullptr;
  }
  static size_t LiveCount();

  struct Slot {
    Object* object = nullptr;
    uint32_t generation = 0;
  };

 private:
  friend struct ObjectSlots;  // engine/core/Object.cpp
  static inline const Slot* slots_ = nullptr;
  static inline uint32_t slotCount_ = 0;
  uint32_t slot_;
  uint32_t generation_;
};

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(const T* p) {
    if (p) { slot_ = p->slot(); gen_ = p->generation(); }
  }
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Handle(const Handle<U>& o) : slot_(o.slot_), gen_(o.gen_) {}

  // A live slot and generation name the very object the handle was made
  // from (a T, or a U derived from T), so the cast cannot fail; debug builds
  // check it, release builds skip the run-time type look-up on this hot path.
  T* Get() const {
    if (gen_ == 0) return nullptr;
    Object* o = Object::Resolve(slot_, gen_);
    assert(!o || dynamic_cast<T*>(o));
    return static_cast<T*>(o);
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Handle& o) const { return slot_ == o.slot_ && gen_ == o.gen_; }

 private:
  template <class U> friend class Handle;
  uint32_t slot_ = 0;
  uint32_t gen_ = 0;  // 0 = empty; live generations start at 1
};

}  // namespace yishou
