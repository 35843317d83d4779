// Base of every behaviour attached to a game object. The frame loop calls
// the hooks in a fixed order (see Runtime.h); Awake runs when the object is
// first active, Start before the first FixedUpdate/Update of an active and
// enabled component. Routines started here stop when the object is
// deactivated or destroyed.
#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace yishou {

class GameObject;
class Transform;
class Collider;  // engine/physics

class Component : public Object {
 public:
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform& transform() const;
  const std::string& name() const;
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;

  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;

  RoutineId StartCoroutine(Routine r);
  void StopCoroutine(RoutineId id);
  void StopAllCoroutines();

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& other) {}
  virtual void OnTriggerStay(Collider& other) {}
  virtual void OnTriggerExit(Collider& other) {}
  // Called by name from animation events; return false when the name is unknown.
  virtual bool OnAnimationEvent(const std::string& function) { return false; }

  // --- frame-loop bookkeeping (used by GameObject and Runtime) ---
  bool awoken() const { return awoken_; }
  // False only for a type known not to override any OnTrigger hook (known
  // once it joined the frame walk), so that trigger delivery passes it by.
  bool receivesTriggers() const { return passes_ & kTriggerHooks; }
  static constexpr uint8_t kTriggerHooks = 1 << 3;  // beside the three pass bits
  // Of those, whether it overrides OnTriggerStay (a standing pair whose
  // sides override only enter and exit is not called each step).
  bool receivesTriggerStay() const { return passes_ & kTriggerStay; }
  static constexpr uint8_t kTriggerStay = 1 << 4;
  bool hooksKnown() const { return passes_ != 0xff; }  // joined the frame walk
  bool started() const { return started_; }
  void RunStartIfNeeded();

 private:
  friend class GameObject;
  friend struct RuntimePasses;  // engine/core/Runtime.cpp
  // isActiveAndEnabled() kept up to date by every change of its inputs, so
  // that the frame walk reads the component alone, not its object.
  void RefreshActive();

  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool destroying_ = false;
  bool activeCache_ = false;
  uint8_t passes_ = 0xff;              // frame passes and hooks this type overrides (Runtime); all until known
  int32_t passSlot_[3] = {-1, -1, -1};  // where it sits in each pass list (Runtime)
};

}  // namespace yishou

#include "engine/core/GameObject.h"

namespace yishou {
// Inline: every hot loop asks for it.
inline Transform& Component::transform() const { return gameObject_->transform(); }
template <class T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool inc) const { return gameObject_->GetComponentInChildren<T>(inc); }
template <class T> T* Component::GetComponentInParent() const { return gameObject_->GetComponentInParent<T>(); }
}  // namespace yishou
