// The ui sprite files on any bytes: loaded within the content limits, then
// every recipe they name drawn (sizes, layers, shapes, colours and texts
// of any value), with defaults and a logged problem for what is unusable.
#include <cstdint>

#include "engine/assets/JsonLimits.h"
#include "engine/core/Log.h"
#include "engine/ui/SpriteFactory.h"

using namespace yishou;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    Log::Init(false);
    spdlog::set_level(spdlog::level::off);  // every bad field logs; the fuzzer's speed is in drawing
    return true;
  }();
  (void)quiet;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (ui::SpriteFactory::LoadRecipesFromText(bytes, "fuzz")) {
    std::string error;
    const nlohmann::json doc = ParseJsonLimited(bytes, &error);
    for (const auto& r : doc["sprites"])
      if (r.is_object() && r.contains("name") && r["name"].is_string()) ui::SpriteFactory::Get(r["name"].get<std::string>());
  }
  ui::SpriteFactory::Clear();
  return 0;
}
