/*
 * Hands tip text to the receiver attached last, through a copy from Get, so the callable stays
 * alive even if it detaches itself while it runs.
 */
#include "game/services/TipLine.h"

#include "engine/core/Log.h"
#include "game/services/OwnedSink.h"

namespace yishou {
namespace {
OwnedSink<void(const std::string&)>& Line() {
  static OwnedSink<void(const std::string&)> line;
  return line;
}
}  // namespace

void TipLine::Attach(const void* owner, Show show) { Line().Attach(owner, std::move(show)); }
void TipLine::Detach(const void* owner) { Line().Detach(owner); }

void TipLine::Tip(const std::string& text) {
  if (Show show = Line().Get()) show(text);
  else Log::Debug("tip with no tip line: {}", text);
}

}  // namespace yishou
