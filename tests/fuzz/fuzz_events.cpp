// The world's events and the bosses' effects on any bytes: the first byte
// picks the file (even: world/events.json, odd: bosses/effects.json), the
// rest is it. Each is read within the content limits and checked field by
// field; a fault is a located ContentError, never a crash or another throw.
#include <cstdint>

#include "engine/assets/Content.h"
#include "engine/assets/JsonLimits.h"
#include "game/scenes/BossTemplates.h"
#include "game/scenes/RealmBuild.h"

using namespace yishou;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string error;
  const nlohmann::json j = ParseJsonLimited(std::string(reinterpret_cast<const char*>(data + 1), size - 1), &error);
  if (!error.empty()) return 0;
  try {
    if (data[0] % 2 == 0) RealmBuild::ReadEvents(j);
    else BossTemplates::CheckEffects(j);
  } catch (const ContentError&) {
  }
  Content::ClearFailure();
  return 0;
}
