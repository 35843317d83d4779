// Every content loader on any bytes: the first byte picks the loader, the
// rest is the file. A loader may refuse the file (a located ContentError or
// its own error list) but must never crash, hang or throw anything else.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/anim/AnimatorController.h"
#include "engine/assets/Content.h"
#include "engine/assets/JsonLimits.h"
#include "engine/audio/AudioClip.h"
#include "engine/render/ModelBuilder.h"
#include "engine/terrain/Terrain.h"
#include "engine/ui/SpriteFactory.h"
#include "game/data/ContentTables.h"
#include "game/data/PlayerTable.h"

using namespace yishou;
namespace fs = std::filesystem;

namespace {
// The folder is made once, on first use, and Content is pointed at it in the same step. The
// process id in its name keeps fuzzers running side by side from overwriting each other's files.
const fs::path& Scratch() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("yishou-fuzz-content-" + std::to_string(::getpid()));
    fs::create_directories(d);
    Content::SetDir(d);
    return d;
  }();
  return dir;
}

fs::path Put(const std::string& name, const std::string& bytes) {
  fs::path p = Scratch() / name;
  // The temporary stream closes at the end of this statement, so the bytes are on disk before a
  // loader opens the file. Opening it also drops what an earlier input left there.
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

void Tables(int which, const std::string& bytes) {
  try {
    switch (which) {
      // The comma runs Put first, then Load, which takes no bytes and so depends on the file just
      // written.
      case 0: Put("PlayerTable.json", bytes), PlayerTable::Load(); break;
      case 1: Put("EnemyTable.json", bytes), EnemyTable::Load(); break;
      case 2: Put("EffectTable.json", bytes), EffectTable::Load(); break;
      case 3: Put("SkillTable.json", bytes), SkillTable::Load(); break;
      case 4: Put("PropCardTable.json", bytes), PropCardTable::Load(); break;
      default: Put("OtherSetting.json", bytes), OtherSetting::Load(); break;
    }
  } catch (const ContentError&) {
  }
  // One process runs many inputs, so a recorded failure must not carry over into the next.
  Content::ClearFailure();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  // Picks 0 to 5 are the tables and 6 to 10 the loaders below; a first byte of 17 gives 6, the
  // model builder. Changing the 11 or the order changes what saved corpus files exercise.
  const int pick = data[0] % 11;
  std::string error;
  if (pick < 6) return Tables(pick, bytes), 0;
  if (pick == 6) {
    nlohmann::json j = ParseJsonLimited(bytes, &error);
    if (!j.is_discarded()) ModelBuilder::Parse(j, "fuzz");
  } else if (pick == 7) {
    nlohmann::json j = ParseJsonLimited(bytes, &error);
    if (!j.is_discarded()) Terrain::FromJson(j, "fuzz");
  } else if (pick == 8) {
    AnimatorControllers::Parse(bytes, "fuzz");
  } else if (pick == 9) {
    ui::SpriteFactory::LoadRecipesFromText(bytes, "fuzz");
    ui::SpriteFactory::Clear();
  } else {
    AudioClips clips;
    clips.LoadFile(Put("sounds.json", bytes));
  }
  Content::ClearFailure();
  return 0;
}
