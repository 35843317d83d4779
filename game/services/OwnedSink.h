// The one receiver attached to a service (the tip line's display, the
// analytics sink), remembered with its owner so that a late Detach of an old
// owner cannot cut a newer one off.
#pragma once
#include <functional>
#include <utility>

namespace yishou {

template <class Signature> class OwnedSink {
 public:
  void Attach(const void* owner, std::function<Signature> fn) {
    owner_ = owner;
    fn_ = std::move(fn);
  }
  void Detach(const void* owner) {
    if (owner_ != owner) return;
    owner_ = nullptr;
    fn_ = nullptr;
  }
  // A copy: the call may attach another receiver while it runs.
  std::function<Signature> Get() const { return fn_; }

 private:
  const void* owner_ = nullptr;
  std::function<Signature> fn_;
};

}  // namespace yishou
