// The world layout as shipped loads and holds what the world needs; a table
// of broken layouts each stops with a message naming file, entry and field.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "engine/assets/Content.h"
#include "engine/terrain/Terrain.h"
#include "game/scenes/WorldBuild.h"
#include "game/scenes/WorldLayout.h"

namespace yishou {
namespace {

// Parses the shipped layout against the real terrain, then shows that the parser rejects damage by
// breaking one thing at a time in a copy of the same JSON. The terrain is loaded once and shared
// by the suite as const, while `good` is read again for each test, because GoogleTest builds a new
// fixture object every time. Parse either returns a WorldLayout or throws a ContentError, and the
// tests rely on both ways out.
class WorldLayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string why;
    terrain = LoadWorldTerrain(&why);
    ASSERT_TRUE(terrain) << why;
  }
  static inline std::shared_ptr<const Terrain> terrain;
  nlohmann::json good = Content::LoadJson("world/layout.json");
};

TEST_F(WorldLayoutTest, ShippedLayoutHasEveryRegionInLevelOrderWithItsKey) {
  WorldLayout w = WorldLayout::Parse(good, *terrain);
  ASSERT_EQ(w.regions.size(), 8u);
  int lv = 1;
  for (size_t i = 0; i < w.regions.size(); ++i) {
    const RegionLayout& r = w.regions[i];
    EXPECT_EQ(r.name, kRegionNames[i]);
    // The level ranges have to join without gap or overlap, starting at 1: a region that ends at
    // level 10 must be followed by one that starts at 11.
    EXPECT_EQ(r.minLv, lv);
    lv = r.maxLv + 1;
    bool keyed = r.name != "XLY" && r.name != "SSY";
    // The comparison works both ways. A keyed region needs a landing with a name, while XLY and
    // SSY may have no landing or one without a name, but not a named one.
    EXPECT_EQ(r.hasLanding && !r.landing.pointName.empty(), keyed) << r.name;
    if (keyed) {
      EXPECT_EQ(r.landing.pointName, r.name);
    }
    // Spawners scatter over the walkable land of their disc (the sea has no
    // navigation mesh): most of each disc must be land.
    for (size_t k = 0; k < r.spawners.size(); ++k) {
      const SpawnerLayout& s = r.spawners[k];
      int land = 0, all = 0;
      for (float dx = -s.radius; dx <= s.radius; dx += 1)
        for (float dz = -s.radius; dz <= s.radius; dz += 1) {
          // Samples a grid of 1 m steps and leaves out the corners beyond the disc, so each point
          // counted stands for about one square metre.
          if (dx * dx + dz * dz > s.radius * s.radius) continue;
          glm::vec2 p = r.center + s.at + glm::vec2(dx, dz);
          ++all;
          land += !terrain->IsWater(p.x, p.y);
        }
      // Integer division rounds the limit down. A radius of 3 gives 29 points and a limit of 27,
      // so two of them may lie in water.
      EXPECT_GE(land, all * 95 / 100) << r.name << ".spawners[" << k << "]: " << land << " of " << all << " m² on land";
      // Boss kinds take the values below kBossCount, so this keeps them out of ordinary spawners.
      for (const EnemyCount& c : s.enemies) EXPECT_GE(int(c.enemyType), kBossCount);
    }
  }
  EXPECT_EQ(w.realms.size(), 4u);
  EXPECT_GE(w.items.size(), 2u);
  for (const RealmLayout& r : w.realms) EXPECT_FALSE(terrain->IsWater(r.door.x, r.door.y)) << r.name;
  EXPECT_GT(w.EnemyTotal(), 50u);
}

TEST_F(WorldLayoutTest, BrokenLayoutsNameFileEntryAndField) {
  struct Case {
    const char* what;
    std::function<void(nlohmann::json&)> breakIt;
    // The expected entry follows the parser's two ways of naming a place: by index for a region
    // itself, as in "regions[1]", and by region name for what lies inside its spawners, as in
    // "JXHA.spawners[0]".
    const char* entry;
    const char* field;
  } cases[] = {
      {"missing regions", [](auto& j) { j.erase("regions"); }, "layout", "regions"},
      {"seven regions", [](auto& j) { j["regions"].erase(7); }, "layout", "regions"},
      {"regions out of order", [](auto& j) { std::swap(j["regions"][1], j["regions"][2]); }, "regions[1]", "name"},
      {"level gap", [](auto& j) { j["regions"][2]["levels"] = {17, 20}; }, "regions[2]", "levels"},
      {"unknown kind", [](auto& j) { j["regions"][0]["spawners"][0]["enemies"][0]["kind"] = "龙猫"; },
       "XLY.spawners[0].enemies[0]", "kind"},
      {"boss in a spawner", [](auto& j) { j["regions"][0]["spawners"][0]["enemies"][0]["kind"] = "巨蝎"; },
       "XLY.spawners[0].enemies[0]", "kind"},
      {"zero count", [](auto& j) { j["regions"][0]["spawners"][0]["enemies"][0]["count"] = 0; },
       "XLY.spawners[0].enemies[0]", "count"},
      {"negative radius", [](auto& j) { j["regions"][1]["spawners"][0]["radius"] = -3; }, "JXHA.spawners[0]", "radius"},
      {"empty spawner", [](auto& j) { j["regions"][1]["spawners"][0]["enemies"] = nlohmann::json::array(); },
       "JXHA.spawners[0]", "enemies"},
      {"bad position", [](auto& j) { j["regions"][1]["spawners"][0]["at"] = {1, 2, 3}; }, "JXHA.spawners[0]", "at"},
      {"wrong visit key", [](auto& j) { j["regions"][2]["landing"]["pointName"] = "JXHA"; }, "regions[2].landing", "pointName"},
      {"keyed region without landing", [](auto& j) { j["regions"][3].erase("landing"); }, "regions[3]", "landing"},
      {"key on XLY", [](auto& j) { j["regions"][0]["landing"] = {{"at", {0, 0}}, {"radius", 5}, {"pointName", "XLY"}}; },
       "regions[0].landing", "pointName"},
      {"misspelt field", [](auto& j) { j["regions"][4]["spawner"] = j["regions"][4]["spawners"]; }, "regions[4]", "spawner"},
      {"unknown item", [](auto& j) { j["items"][0]["type"] = "人参果"; }, "items[0]", "type"},
      {"item in no region", [](auto& j) { j["items"][0]["region"] = "MARS"; }, "items[0]", "region"},
      {"realm out of order", [](auto& j) { std::swap(j["realms"][0], j["realms"][3]); }, "realms[0]", "name"},
      {"realm without arena", [](auto& j) { j["realms"][1]["field"] = "moon"; }, "realms[1]", "field"},
      {"door off the map", [](auto& j) { j["realms"][2]["door"] = {5000, 0}; }, "realms[2]", "door"},
  };
  for (const Case& c : cases) {
    // Each case damages its own copy, so exactly one thing is wrong when Parse runs and the
    // reported entry can belong to nothing else.
    nlohmann::json j = good;
    c.breakIt(j);
    try {
      // The path passed here is just the name to report; the data comes from `j`, and the catch
      // block expects that name back in the error.
      WorldLayout::Parse(j, *terrain, "world/layout.json");
      // Reached when Parse did not throw. The failure is not fatal, so the remaining cases still
      // run and one pass lists all layouts wrongly accepted.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file, "world/layout.json") << c.what;
      EXPECT_EQ(e.entry, c.entry) << c.what << ": " << e.what();
      EXPECT_EQ(e.field, c.field) << c.what << ": " << e.what();
      EXPECT_FALSE(e.problem.empty()) << c.what;
    }
  }
}

}  // namespace
}  // namespace yishou
