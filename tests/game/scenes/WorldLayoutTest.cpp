// The world layout as shipped loads and holds what the world needs; a table
// of broken layouts each stops with a message naming file, entry and field.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>
#include <nlohmann/json.hpp>

#include "engine/assets/Content.h"
#include "engine/nav/NavMesh.h"
#include "engine/terrain/Terrain.h"
#include "game/scenes/RealmBuild.h"
#include "game/scenes/WorldBuild.h"
#include "game/scenes/WorldLayout.h"

namespace yishou {
namespace {

class WorldLayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string why;
    terrain = LoadWorldTerrain(&why);
    ASSERT_TRUE(terrain) << why;
  }
  static inline std::shared_ptr<const Terrain> terrain;
  nlohmann::json good = Content::LoadJson("world/layout.json");

  // A broken copy of the shipped layout and where its message must point.
  struct Broken {
    const char* what;
    std::function<void(nlohmann::json&)> breakIt;
    const char* entry;
    const char* field;
    const char* problem = "";  // a part of the message, when it matters
  };
  void ExpectRefused(const std::vector<Broken>& cases) {
    for (const Broken& c : cases) {
      nlohmann::json j = good;
      c.breakIt(j);
      try {
        WorldLayout::Parse(j, *terrain, "world/layout.json");
        ADD_FAILURE() << c.what << ": accepted";
      } catch (const ContentError& e) {
        EXPECT_EQ(e.file, "world/layout.json") << c.what;
        EXPECT_EQ(e.entry, c.entry) << c.what << ": " << e.what();
        EXPECT_EQ(e.field, c.field) << c.what << ": " << e.what();
        EXPECT_FALSE(e.problem.empty()) << c.what;
        EXPECT_NE(e.problem.find(c.problem), std::string::npos) << c.what << ": " << e.what();
      }
    }
  }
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
  ExpectRefused({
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
  });
}

// Everything a beast must reach has to stand on walkable ground; a layout
// that puts it on a cliff, in the sea or inside a rock stops with a message
// naming the entry. The bad spots are found on the shipped ground, so the
// table holds whatever the relief becomes.
TEST_F(WorldLayoutTest, PlacesOffWalkableGroundNameTheEntry) {
  const HeightField& main = terrain->main();
  std::optional<glm::vec2> cliff, sea;
  for (float z = -280; z < 280 && (!cliff || !sea); z += 2)
    for (float x = -280; x < 280; x += 2) {
      if (!terrain->IsWater(x, z) && main.SlopeAt(x, z) > 55 && !cliff) cliff = glm::vec2(x, z);
      if (main.HeightAt(x, z) < main.waterLevel() - 2 && !sea) sea = glm::vec2(x, z);
    }
  ASSERT_TRUE(cliff) << "the ground has no cliff to test with";
  ASSERT_TRUE(sea);
  const glm::vec2 rock{terrain->Obstacles().front().position.x, terrain->Obstacles().front().position.z};
  WorldLayout w = WorldLayout::Parse(good, *terrain);
  auto rel = [&](int region, glm::vec2 at) { const glm::vec2 r = at - w.regions[size_t(region)].center; return nlohmann::json{r.x, r.y}; };
  ExpectRefused({
      {"spawner on a cliff", [&](auto& j) { j["regions"][7]["spawners"][0]["at"] = rel(7, *cliff); }, "WLY.spawners[0]", "at", "slope"},
      {"landing in the sea", [&](auto& j) { j["regions"][1]["landing"]["at"] = rel(1, *sea); }, "regions[1].landing", "at", "water"},
      {"item inside a rock", [&](auto& j) { j["items"][0]["at"] = rel(0, rock); }, "items[0]", "at", "inside a"},
      {"portal on a cliff", [&](auto& j) { j["realms"][0]["door"] = {cliff->x, cliff->y}; }, "realms[0]", "door", "slope"},
      {"realm start on its wall", [&](auto& j) { j["realms"][1]["start"] = {0, 70}; }, "realms[1]", "start", "slope"},
  });
}

// The dragon flies low round the first region: a route dipping into a hill is refused.
TEST_F(WorldLayoutTest, DragonRouteKeepsClearOfTheGround) {
  WorldEvents events = RealmBuild::ReadEvents(Content::LoadJson("world/events.json"));
  EXPECT_NO_THROW(RealmBuild::CheckRoute(events, *terrain));
  const glm::vec2 top = terrain->FindArea("WLY")->center;
  events.route.insert(events.route.begin() + 3, glm::vec3(top.x, terrain->HeightAt(top.x, top.y) + 2, top.y));
  try {
    RealmBuild::CheckRoute(events, *terrain);
    ADD_FAILURE() << "a route through the ground was accepted";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.entry, "dragon");
    EXPECT_EQ(e.field, "route[2]") << e.what();
  }
}

// No region is walled in: from its flat middle out past its blend, the
// ground stays walkable along a wide front (cliffs and sea may close the
// rest: the cliff-top region has both).
TEST_F(WorldLayoutTest, RegionBordersHaveNoStepsAllRound) {
  const HeightField& f = terrain->main();
  for (const char* name : kRegionNames) {
    const TerrainArea* a = terrain->FindArea(name);
    ASSERT_TRUE(a) << name;
    int open = 0, all = 0;
    std::string steps;
    for (int deg = 0; deg < 360; deg += 5) {
      const glm::vec2 dir{std::cos(glm::radians(float(deg))), std::sin(glm::radians(float(deg)))};
      bool ok = true, wet = false;
      for (float d = a->radius * 0.5f; d <= a->radius + a->blend + 5 && ok && !wet; d += 0.5f) {
        const glm::vec2 p = a->center + d * dir;
        wet = !f.Contains(p.x, p.y) || f.IsWater(p.x, p.y);  // a shore ends the walk, not a step
        if (!wet && f.SlopeAt(p.x, p.y) > 45) {
          ok = false;
          steps += " " + std::to_string(deg) + "°/" + std::to_string(int(d)) + "m";
        }
      }
      ++all;
      open += ok;
    }
    EXPECT_GE(open, all / 3) << name << ": " << open << " of " << all << " ways out are walkable; steps (direction/distance):" << steps;
  }
}

// The bot and the beasts walk the navigation mesh: from the first region's
// middle it reaches every spawner, landing point, item and portal and comes
// back from each (no spawner in a pit); in each realm the start reaches the
// boss and the exit.
TEST_F(WorldLayoutTest, NavigationMeshReachesEveryPlaceFromTheStart) {
  WorldLayout w = WorldLayout::Parse(good, *terrain);
  NavBuildResult built = NavMesh::Build(WorldNavInput(*terrain));
  ASSERT_TRUE(built) << built.error;
  auto on = [&](glm::vec2 p) { return glm::vec3(p.x, terrain->HeightAt(p.x, p.y), p.y); };
  auto reaches = [&](glm::vec2 from, glm::vec2 to, const std::string& what) {
    for (auto [a, b] : {std::pair{from, to}, std::pair{to, from}}) {
      NavPath way = NavMesh::CalculatePath(on(a), on(b));
      ASSERT_EQ(way.status, NavPath::Status::Complete) << what;
      ASSERT_FALSE(way.corners.empty()) << what;
      const glm::vec3 end = way.corners.back();
      EXPECT_LT(glm::distance(glm::vec2(end.x, end.z), b), 2.5f) << what << ": the way ends at " << end.x << ", " << end.z;
    }
  };
  const glm::vec2 start = w.regions[0].center;
  for (const RegionLayout& r : w.regions) {
    for (size_t k = 0; k < r.spawners.size(); ++k) reaches(start, r.center + r.spawners[k].at, r.name + ".spawners[" + std::to_string(k) + "]");
    if (r.hasLanding) reaches(start, r.center + r.landing.at, r.name + ".landing");
  }
  for (const ItemLayout& it : w.items) reaches(start, w.regions[size_t(it.region)].center + it.at, it.name + " in " + w.regions[size_t(it.region)].name);
  for (const RealmLayout& r : w.realms) {
    reaches(start, r.door, r.name + " portal");
    reaches(start, RealmReturnSpot(r.door), r.name + " return spot");
    const glm::vec2 c = terrain->Field(r.field)->center();
    reaches(c + r.start, c + kRealmBossAt, r.name + " boss");
    reaches(c + r.start, c + kRealmExitAt, r.name + " exit");
  }
  NavMesh::Clear();
}

}  // namespace
}  // namespace yishou
