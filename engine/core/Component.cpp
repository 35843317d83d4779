/*
 * Ties a component's enabled flag, its object's activity and its coroutines together: state
 * changes go through RefreshActive, which reports to Runtime only on a flip, and coroutines are
 * filed under instanceId().
 */
#include "engine/core/Component.h"

#include "engine/core/Runtime.h"

namespace yishou {

Component::~Component() {
  Routines::StopOwner(instanceId());
  Runtime::Unregister(this);
}

const std::string& Component::name() const { return gameObject_->name; }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroying_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::RefreshActive() {
  const bool now = isActiveAndEnabled();
  if (now == activeCache_) return;
  activeCache_ = now;
  Runtime::ActiveChanged(this);
}

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Refreshed before the hooks, so OnEnable and OnDisable already see the new state.
  RefreshActive();
  if (!gameObject_ || !gameObject_->activeInHierarchy() || !awoken_ || destroying_) return;
  if (on) OnEnable(); else OnDisable();
}

void Component::RunStartIfNeeded() {
  if (!started_ && isActiveAndEnabled()) {
    started_ = true;
    Start();
  }
}

// enabled_ is not asked, so a disabled component can start routines; 0 means none was started.
RoutineId Component::StartCoroutine(Routine r) {
  // An inactive object cannot run routines.
  if (!gameObject_ || !gameObject_->activeInHierarchy() || destroying_) return 0;
  return Routines::Start(instanceId(), std::move(r));
}

void Component::StopCoroutine(RoutineId id) { Routines::Stop(id); }
void Component::StopAllCoroutines() { Routines::StopOwner(instanceId()); }

}  // namespace yishou
