/*
 * Passes each named event to the one attached receiver, held in a function-local static that is
 * built on first use, so an early Attach or Event finds it ready.
 */
#include "game/services/Analytics.h"

#include "engine/core/Log.h"
#include "game/services/OwnedSink.h"

namespace yishou {
namespace {
OwnedSink<void(const std::string&)>& EventLog() {
  static OwnedSink<void(const std::string&)> sink;
  return sink;
}
}  // namespace

void Analytics::Attach(const void* owner, Sink sink) { EventLog().Attach(owner, std::move(sink)); }
void Analytics::Detach(const void* owner) { EventLog().Detach(owner); }

void Analytics::Event(const std::string& name) {
  if (Sink sink = EventLog().Get()) sink(name);
  else Log::Debug("analytics event with no sink: {}", name);
}

}  // namespace yishou
