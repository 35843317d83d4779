// The world layout (content/world/layout.json): what stands on the ground —
// the eight regions in level order with their spawners and landing points,
// the edible items and the four realms. Read and checked before anything is
// built, so a bad file stops the world with a message naming file, entry and
// field instead of a half-built scene.
#pragma once
#include <array>
#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "game/data/ContentTypes.h"
#include "game/data/EnemyTable.h"

namespace yishou {

class Terrain;

// The region keys in level order; also the names of the terrain areas.
inline constexpr std::array<const char*, 8> kRegionNames = {"XLY", "JXHA", "ZHD", "HKPY", "FYP", "SSY", "PYG", "WLY"};
// The realm roots in realm-id order (0 desert, 1 forest, 2 volcano, 3 sea).
inline constexpr std::array<const char*, 4> kRealmNames = {"DesertScene", "ForestScene", "VolcanoScene", "SeaScene"};

// Where a realm's boss waits and its exit stands, from the arena's centre.
inline const glm::vec2 kRealmBossAt{0, 12}, kRealmExitAt{0, 30};
// Where the player comes back from a realm: beside its portal, towards the
// middle of the world and clear of the portal's trigger.
glm::vec2 RealmReturnSpot(glm::vec2 door);
// The steepest ground a spawner, landing point, item, portal or realm point
// may stand on: under the 45 degrees that beasts and the navigation mesh climb.
inline constexpr float kWalkableSlope = 38;

struct SpawnerLayout {
  glm::vec2 at{0};  // relative to the region centre
  float radius = 10;
  std::vector<EnemyCount> enemies;
};

struct LandingLayout {
  glm::vec2 at{0};
  float radius = 6;
  std::string pointName;  // the region's visit key; empty for XLY and SSY
};

struct RegionLayout {
  std::string name;
  std::string title;    // the name players read on the map ("苣薢海岸")
  glm::vec2 center{0};  // from the terrain area of the same name
  float radius = 40;    // the terrain area's
  int minLv = 1, maxLv = 1;
  std::vector<SpawnerLayout> spawners;
  bool hasLanding = false;
  LandingLayout landing;
};

struct ItemLayout {
  ItemType type = ItemType::血龙果;
  std::string name, desc;
  int region = 0;      // index into regions
  glm::vec2 at{0};     // relative to the region centre
};

struct RealmLayout {
  std::string name;    // "DesertScene" ...
  std::string field;   // terrain arena
  glm::vec2 start{0};  // relative to the arena centre
  glm::vec2 door{0};   // world x, z of its portal in the main world
};

struct WorldLayout {
  std::vector<RegionLayout> regions;
  std::vector<ItemLayout> items;
  std::vector<RealmLayout> realms;

  // Throws ContentError (file, entry, field). The terrain gives the region
  // centres and the realm arenas, and everything a beast must reach has to
  // stand on walkable ground of it (no water, cliff or rock).
  static WorldLayout Parse(const nlohmann::json& j, const Terrain& terrain, const std::string& file = "world/layout.json");
  static WorldLayout Load(const Terrain& terrain, const std::string& file = "world/layout.json");
  size_t EnemyTotal() const;
};

}  // namespace yishou
