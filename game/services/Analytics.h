// The analytics event log ("firstAttack", "enterFirstBossRoom", ...): every
// folder writes to it by name, and the ad manager, which talks to the host,
// attaches itself as the sink. Events with no sink attached are logged and
// dropped.
#pragma once
#include <functional>
#include <string>

namespace yishou {

class Analytics {
 public:
  using Sink = std::function<void(const std::string& name)>;
  // `owner` identifies the attachment: a Detach by an old owner leaves a newer one.
  static void Attach(const void* owner, Sink sink);
  static void Detach(const void* owner);
  static void Event(const std::string& name);
};

}  // namespace yishou
