// Terrain recipes: validation messages, the generated surface, obstacles,
// and the shipped world's regions and arenas.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/terrain/Terrain.h"

using namespace yishou;
using json = nlohmann::json;

namespace {

// Shared base recipe that each test alters or builds as it stands. The numbers are chosen to be
// worked by hand: 100 by 80 in cells of 2 gives 51 by 41 samples, x runs from -50 to 50 and z from
// -40 to 40. The hill, the camp and the south coast lie clear of one another, so each can be
// probed alone. The pit spans x from 280 to 320, which leaves a gap of empty space beyond the
// world's edge. Changing a value here moves the expected numbers in the tests below.
json SmallRecipe() {
  return json::parse(R"({
    "size": [100, 80], "cellSize": 2, "baseHeight": 5, "waterLevel": 0, "seed": 3,
    "layers": [{"kind": "hill", "center": [20, 10], "radius": 15, "height": 8}],
    "coasts": [{"side": "south", "width": 20, "depth": 4}],
    "areas": [{"name": "camp", "center": [-30, 10], "radius": 8, "height": 2, "blend": 5, "color": [1, 0, 0]},
              {"name": "yard", "center": [0, 25], "size": [10, 6]}],
    "scatter": [{"kind": "rock", "count": 30, "radius": [0.5, 1], "height": 1, "minSpacing": 1, "areaMargin": 2}],
    "arenas": [{"name": "pit", "center": [300, 0], "size": 40, "baseHeight": 1}]
  })");
}

// Uses EXPECT because gtest's fatal ASSERT macros can only stand in functions returning void. A
// failed build is therefore recorded with its message, and the caller still gets whatever
// r.terrain holds.
std::shared_ptr<const Terrain> Make(const json& j) {
  auto r = Terrain::FromJson(j, "test.json");
  EXPECT_TRUE(r) << (r.error ? r.error->message() : "");
  return r.terrain;
}

}  // namespace

// Each case breaks one rule in an otherwise valid recipe and states where the error must point. An
// entry's label carries its index and, if it has one, its name in brackets. Arena entries stand
// beside "main" and have no "main." prefix.
TEST(TerrainRecipe, OutOfRangeRecipesNameFileEntryAndField) {
  struct Case {
    const char* what;
    std::function<void(json&)> edit;
    std::string entry, field;
  };
  // The NaN is put into the parsed object because JSON text has no way to write one.
  const double nan = std::nan("");
  // Some edits break more than one thing, so the expected field also pins which error is reported.
  // With a size of 4000 the world would reach x = 2000 and swallow the pit at 300, yet the cell
  // size must be blamed: 4000 / 0.25 is 16000 cells a side. Renaming the second area to "camp"
  // must blame the later entry, under its new name.
  std::vector<Case> cases = {
      {"negative size", [](json& j) { j["size"] = {-5, 80}; }, "main", "size"},
      {"zero resolution", [](json& j) { j["cellSize"] = 0; }, "main", "cellSize"},
      {"absurd resolution", [](json& j) { j["size"] = 4000; j["cellSize"] = 0.25; }, "main", "cellSize"},
      {"NaN height", [nan](json& j) { j["baseHeight"] = nan; }, "main", "baseHeight"},
      {"area outside the world", [](json& j) { j["areas"][0]["center"] = {500, 0}; }, "main.areas[0] (camp)", "center"},
      {"wrong type", [](json& j) { j["size"] = "big"; }, "main", "size"},
      {"wrong type in a layer", [](json& j) { j["layers"][0]["radius"] = "wide"; }, "main.layers[0]", "radius"},
      {"unknown field", [](json& j) { j["heigth"] = 3; }, "main", "heigth"},
      {"unknown layer kind", [](json& j) { j["layers"][0]["kind"] = "mountain"; }, "main.layers[0]", "kind"},
      {"area with both shapes", [](json& j) { j["areas"][0]["size"] = {2, 2}; }, "main.areas[0] (camp)", "radius"},
      {"duplicate area", [](json& j) { j["areas"][1]["name"] = "camp"; }, "main.areas[1] (camp)", "name"},
      {"scatter range upside down", [](json& j) { j["scatter"][0]["radius"] = {2, 1}; }, "main.scatter[0]", "radius"},
      {"arena overlapping the world", [](json& j) { j["arenas"][0]["center"] = {30, 0}; }, "arenas[0] (pit)", "center"},
      {"arena without a name", [](json& j) { j["arenas"][0].erase("name"); }, "arenas[0]", "name"},
      {"not an object", [](json& j) { j = json::array(); }, "main", ""},
      {"crater wider than its cone",
       [](json& j) { j["layers"][0] = {{"kind", "crater"}, {"center", {0, 0}}, {"radius", 10}, {"height", 5}, {"crater", 12}, {"depth", 2}}; },
       "main.layers[0]", "crater"},
      {"ridge without an end", [](json& j) { j["layers"][0] = {{"kind", "ridge"}, {"from", {0, 0}}, {"width", 5}, {"height", 5}}; },
       "main.layers[0]", "to"},
      {"sharper than a wall", [](json& j) { j["layers"][0]["sharp"] = 1.5; }, "main.layers[0]", "sharp"},
      {"area leaning like a cliff", [](json& j) { j["areas"][0]["tilt"] = {0.9, 0}; }, "main.areas[0] (camp)", "tilt"},
      {"bad layer inside an area", [](json& j) { j["areas"][0]["layers"] = {{{"kind", "dunes"}, {"amplitude", -1}, {"wavelength", 9}}}; },
       "main.areas[0] (camp).layers[0]", "amplitude"},
  };
  // A fresh recipe for every case keeps one edit from leaking into the next.
  for (auto& c : cases) {
    json j = SmallRecipe();
    c.edit(j);
    auto r = Terrain::FromJson(j, "world/terrain.json");
    ASSERT_FALSE(r) << c.what;
    // The lines below dereference the error, so its absence has to end the test here.
    ASSERT_TRUE(r.error) << c.what;
    EXPECT_EQ(r.error->file, "world/terrain.json") << c.what;
    EXPECT_EQ(r.error->entry, c.entry) << c.what << ": " << r.error->message();
    EXPECT_EQ(r.error->field, c.field) << c.what << ": " << r.error->message();
    EXPECT_NE(r.error->message().find("world/terrain.json"), std::string::npos);
  }
}

TEST(TerrainRecipe, MissingOrMalformedFilesAreErrors) {
  auto missing = Terrain::Load("/nonexistent/terrain.json");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error->message().find("cannot be opened"), std::string::npos);

  const std::string path = ::testing::TempDir() + "bad_terrain.json";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before Load opens it. The text stops inside an array, so no parser can accept it.
  std::ofstream(path) << "{\"size\": [100, ";
  auto bad = Terrain::Load(path);
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error->message().find("not valid JSON"), std::string::npos);
}

TEST(TerrainSurface, HeightsFollowTheRecipe) {
  auto t = Make(SmallRecipe());
  const HeightField& f = t->main();
  EXPECT_EQ(f.origin(), glm::vec2(-50, -40));  // centred by default
  EXPECT_EQ(f.samplesX(), 51);
  EXPECT_EQ(f.samplesZ(), 41);
  // Far from hill, coast and areas: the base height.
  EXPECT_NEAR(t->HeightAt(-10, 35), 5.f, 1e-4);
  // The hill adds its height at its centre.
  EXPECT_NEAR(t->HeightAt(20, 10), 13.f, 1e-3);
  // A flattened area sits at its target height.
  EXPECT_NEAR(t->HeightAt(-30, 10), 2.f, 1e-4);
  EXPECT_EQ(t->AreaAt(-30, 10), "camp");
  EXPECT_EQ(t->AreaAt(2, 26), "yard");
  EXPECT_EQ(t->AreaAt(-10, 35), "main");
  EXPECT_EQ(t->AreaAt(300, 0), "pit");
  // x = 150 lies between the world's edge at 50 and the pit's edge at 280. Ground outside every
  // field has an empty area name and the fixed void height.
  EXPECT_EQ(t->AreaAt(150, 0), "");
  EXPECT_EQ(t->HeightAt(150, 0), Terrain::voidHeight);
  // The south coast sinks below the water.
  EXPECT_TRUE(t->IsWater(0, -39));
  EXPECT_FALSE(t->IsWater(0, 0));
  // The coast's depth is not simply taken off the base height: 5 - 4 = 1 would still be dry at a
  // water level of 0.
  EXPECT_LT(t->HeightAt(0, -40), 0.f);
  // Normals: up on flat ground, tilted away from the hill's centre on its side.
  EXPECT_NEAR(t->NormalAt(-10, 35).y, 1.f, 1e-4);
  // x = 28 is 8 m east of the hill's centre and inside its radius of 15. The ground falls towards
  // +x there, so the normal leans the same way.
  EXPECT_GT(t->NormalAt(28, 10).x, 0.01f);
  EXPECT_EQ(t->ColorAt(-30, 10), glm::vec3(1, 0, 0));
}

// Whatever stands by HeightAt must touch the drawn surface, so both have to split each cell along
// the same diagonal.
TEST(TerrainSurface, HeightAtLiesOnTheMeshTriangles) {
  auto t = Make(SmallRecipe());
  const HeightField& f = t->main();
  TerrainMesh m = t->BuildMesh(&f);
  ASSERT_EQ(m.positions.size(), size_t(f.samplesX() * f.samplesZ()));
  ASSERT_EQ(m.indices.size(), size_t((f.samplesX() - 1) * (f.samplesZ() - 1) * 6));
  // Six indices make a cell, so a step of 6 * 37 visits the first triangle of every 37th cell: 55
  // of the 2000.
  for (size_t k = 0; k < m.indices.size(); k += 6 * 37) {
    glm::vec3 a = m.positions[m.indices[k]], b = m.positions[m.indices[k + 1]], c = m.positions[m.indices[k + 2]];
    EXPECT_GT(glm::cross(b - a, c - a).y, 0.f);  // wound facing up
    glm::vec3 p = (a + b + c) / 3.f;               // a point inside the triangle
    // At a triangle's centroid a bilinear blend of the four corners would generally miss the plane
    // of the triangle when the cell is twisted, so this tells the two methods apart.
    EXPECT_NEAR(f.HeightAt(p.x, p.z), p.y, 1e-3);
  }
  // Strided mesh still reaches the far edge.
  TerrainMesh coarse = t->BuildMesh(&f, 4);
  // 50 cells do not divide by 4. Plain stepping would end at sample 48, x = 46, and leave a 4 m
  // gap at the edge.
  EXPECT_EQ(coarse.positions.back().x, f.origin().x + f.size().x);
  // Without a field the mesh covers the pit as well: 40 / 2 + 1 = 21 samples a side.
  EXPECT_EQ(t->BuildMesh().positions.size(), m.positions.size() + size_t(21 * 21));
}

TEST(TerrainObstacles, ScatterIsSeededAndKeepsOutOfAreasAndWater) {
  auto a = Make(SmallRecipe());
  auto b = Make(SmallRecipe());
  // The recipe asks for 30 rocks; the test only needs enough of them for the checks below to mean
  // something.
  ASSERT_GT(a->Obstacles().size(), 10u);
  ASSERT_EQ(a->Obstacles().size(), b->Obstacles().size());
  for (size_t i = 0; i < a->Obstacles().size(); ++i) EXPECT_EQ(a->Obstacles()[i].position, b->Obstacles()[i].position);
  for (const TerrainObstacle& o : a->Obstacles()) {
    EXPECT_FALSE(a->IsWater(o.position.x, o.position.z));
    EXPECT_NEAR(o.position.y, a->HeightAt(o.position.x, o.position.z), 1e-4);
    // The 2 is the recipe's areaMargin, measured from the area's edge and not from its centre.
    for (const TerrainArea& ar : a->main().areas()) EXPECT_GT(ar.DistanceOutside({o.position.x, o.position.z}), 2.f);
  }
  EXPECT_EQ(a->contentHash(), b->contentHash());
  json other = SmallRecipe();
  other["seed"] = 4;
  EXPECT_NE(Make(other)->contentHash(), a->contentHash());
}

TEST(ShippedTerrain, HasTheEightRegionsInOrderAndTheFourArenas) {
  auto r = Terrain::Load(std::string(YISHOU_SOURCE_DIR) + "/content/world/terrain.json");
  ASSERT_TRUE(r) << r.error->message();
  const Terrain& t = *r.terrain;
  EXPECT_EQ(t.main().size(), glm::vec2(600, 600));
  EXPECT_EQ(t.main().origin(), glm::vec2(-300, -300));
  const char* regions[] = {"XLY", "JXHA", "ZHD", "HKPY", "FYP", "SSY", "PYG", "WLY"};
  const TerrainArea* start = t.FindArea("XLY");
  ASSERT_TRUE(start);
  // Starts below zero so that XLY, at distance 0 from itself, passes the strict comparison.
  float last = -1;
  for (const char* name : regions) {
    const TerrainArea* a = t.FindArea(name);
    ASSERT_TRUE(a) << name;
    // Centres are 2D, so their y is the world's z.
    EXPECT_TRUE(t.main().Contains(a->center.x, a->center.y)) << name;
    EXPECT_EQ(t.AreaAt(a->center.x, a->center.y), name);
    EXPECT_FALSE(t.IsWater(a->center.x, a->center.y)) << name;
    EXPECT_GT(a->radius, 10.f) << name;
    float d = glm::length(a->center - start->center);
    EXPECT_GT(d, last) << name << " should lie further from XLY than the region before it";
    last = d;
  }
  for (const char* arena : {"desert", "forest", "volcano", "sea"}) {
    const HeightField* f = t.Field(arena);
    ASSERT_TRUE(f) << arena;
    EXPECT_FALSE(t.main().Contains(f->center().x, f->center().y));
    // A field is looked up by its short name, while the ground at its centre reports that name
    // with "Arena" added.
    EXPECT_EQ(t.AreaAt(f->center().x, f->center().y), std::string(arena) + "Arena");
    EXPECT_FALSE(t.IsWater(f->center().x, f->center().y)) << arena;
  }
  const HeightField* sea = t.Field("sea");
  EXPECT_TRUE(sea->IsWater(sea->center().x + 60, sea->center().y + 60));
  EXPECT_TRUE(t.IsWater(0, -298));  // the south coast
  size_t rocks = 0, trees = 0;
  for (const TerrainObstacle& o : t.Obstacles()) {
    rocks += o.kind == "rock";
    trees += o.kind == "tree";
    std::string_view at = t.AreaAt(o.position.x, o.position.z);
    for (const char* name : regions) EXPECT_NE(at, name);
  }
  EXPECT_GT(rocks, 100u);
  EXPECT_GT(trees, 150u);
}

// The relief's shapes as a beast meets them: which ground it can stand on.
TEST(TerrainRelief, ShapesGiveTheirSlopesAndFootingTellsWhatIsWrong) {
  // The shapes stand apart so that each can be measured alone. The ramp's tilt of 0.2 raises the
  // ground 2 m over the 10 m between x = -5 and 5. Its ripples of 0.4 can shift each end, up to
  // 0.8 together, hence the tolerance of 0.9 below.
  json j = json::parse(R"({
    "size": [200, 100], "cellSize": 1, "baseHeight": 2, "waterLevel": 0, "seed": 5,
    "layers": [{"kind": "hill", "center": [-60, 0], "radius": 20, "height": 12, "sharp": 0.9},
               {"kind": "hill", "center": [60, 0], "radius": 20, "height": 8},
               {"kind": "crater", "center": [0, 30], "radius": 16, "height": 10, "crater": 4, "depth": 6}],
    "coasts": [{"side": "south", "width": 15, "depth": 3}],
    "areas": [{"name": "ramp", "center": [0, 0], "radius": 10, "height": 2, "blend": 4, "tilt": [0.2, 0],
               "layers": [{"kind": "dunes", "amplitude": 0.4, "wavelength": 8, "wind": 0}]}],
    "obstacles": [{"kind": "rock", "position": [30, 20], "radius": 2, "height": 2}]
  })");
  auto t = Make(j);
  ASSERT_TRUE(t);
  const HeightField& f = t->main();
  // A sharp hill is a mesa: flat on top, a cliff at its rim; a round one climbs gently.
  EXPECT_NEAR(f.HeightAt(-60, 0), 14.f, 1e-3);
  // 8 m from the centre the sharp hill still has its full height, 2 + 12 = 14.
  EXPECT_NEAR(f.HeightAt(-52, 0), 14.f, 1e-3);
  // Walks both hills from centre to rim in half-metre steps and keeps the steepest slope met. The
  // round one falls 8 m over 20, about 22 degrees on average, so a limit of 45 leaves room for its
  // steeper middle.
  float cliff = 0, round = 0;
  for (float d = 0; d < 20; d += 0.5f) {
    cliff = std::max(cliff, f.SlopeAt(-60 + d, 0.3f));
    round = std::max(round, f.SlopeAt(60 + d, 0.3f));
  }
  EXPECT_GT(cliff, 60.f);
  EXPECT_LT(round, 45.f);
  // The crater: its rim stands above the foot and above its own floor.
  EXPECT_GT(f.HeightAt(4, 30), f.HeightAt(0, 30) + 3);
  EXPECT_GT(f.HeightAt(4, 30), f.HeightAt(15, 30) + 5);
  // A tilted area leans at its tilt under its ripples.
  EXPECT_NEAR(f.HeightAt(5, 0) - f.HeightAt(-5, 0), 2.f, 0.9f);

  struct Case { const char* what; glm::vec2 at; float radius; bool walkable; const char* problem; } cases[] = {
      {"the mesa's top", {-60, 0}, 4, true, ""},
      {"the mesa's rim", {-41, 0}, 1, false, "slope"},
      {"the round hill", {70, 0}, 3, true, ""},
      {"the sea", {0, -49}, 1, false, "water"},
      {"a rock", {30, 20}, 1, false, "inside a rock"},
      {"off the world", {150, 0}, 1, false, "off the ground"},
  };
  for (const Case& c : cases) {
    const TerrainFooting ft = t->FootingAt(c.at, c.radius, 40);
    // Only a share of exactly 1 counts as walkable: one bad spot under the disc is enough to fail
    // it.
    EXPECT_EQ(ft.share == 1.f, c.walkable) << c.what << ": " << ft.problem;
    // The gtest macros are written to be usable in an if without braces, so the else below pairs
    // with this if.
    if (!c.walkable) EXPECT_NE(ft.problem.find(c.problem), std::string::npos) << c.what << ": " << ft.problem;
    else EXPECT_TRUE(ft.problem.empty()) << c.what << ": " << ft.problem;
  }
  // Half of a disc on the shore is sea.
  const TerrainFooting shore = t->FootingAt({-20, f.origin().y + 15 * 0.5f}, 12, 40);
  // The disc's centre is at z = -42.5, halfway across the 15 m coast. With a radius of 12 it
  // reaches dry land on one side and passes the world's edge at -50 on the other, so the bounds
  // are kept wide.
  EXPECT_GT(shore.share, 0.1f);
  EXPECT_LT(shore.share, 0.9f);
}
