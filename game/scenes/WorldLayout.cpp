/*
 * Turns the layout JSON into a WorldLayout and checks each entry against the terrain as it is
 * read, so the first fault stops the whole read through Fail. Parse takes regions, then items,
 * then realms: a region gets its centre and radius from the terrain area of its name, and an item
 * looks up its region in the list already read. Spawners, landings and items are stored as offsets
 * from their region's centre, realm starts as offsets from the arena's, and doors as world
 * positions. RequireFooting wants world positions, so callers add the centre first.
 */
#include "game/scenes/WorldLayout.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/assets/Content.h"
#include "engine/terrain/Terrain.h"

namespace yishou {
namespace {

// The size is tested before the elements, so a[0] and a[1] are looked at only when both exist.
// World z ends up in the result's y.
glm::vec2 Vec2(const Fields& f, const char* field) {
  const nlohmann::json& a = f.Array(field);
  if (a.size() != 2 || !a[0].is_number() || !a[1].is_number())
    f.Fail(field, "expected [x, z], found " + a.dump());
  return {a[0].get<float>(), a[1].get<float>()};
}

// Everything a beast must reach stands on ground it can walk: the point and
// `clear` metres round it wholly, and `share` of the `wide` disc round it.
void RequireFooting(const Fields& f, const char* field, const Terrain& t, glm::vec2 at, float clear, float wide = 0,
                    float share = 1) {
  // Here a share below 1 is already a failure: one unwalkable spot within `clear` metres rejects
  // the point.
  const TerrainFooting near = t.FootingAt(at, clear, kWalkableSlope);
  if (near.share < 1)
    f.Fail(field, "stands where a beast cannot walk: " + near.problem + "; move it onto open, gentle ground");
  // The default `wide` of 0 ends the check here. So does a disc no larger than the one just tested
  // in full.
  if (wide <= clear) return;
  const TerrainFooting disc = t.FootingAt(at, wide, kWalkableSlope);
  if (disc.share < share)
    f.Fail(field, "only " + std::to_string(int(disc.share * 100)) + "% of the ground within " + std::to_string(int(wide)) +
                      " m is walkable (at least " + std::to_string(int(share * 100)) + "% needed), e.g. " + disc.problem +
                      "; move it or make it smaller");
}

// The boss test compares the enum's number with kBossCount, so it relies on the bosses holding the
// lowest values of EnemyType.
EnemyCount ReadEnemyCount(const Fields& f) {
  RejectUnknownFields(f, {"kind", "count"});
  EnemyCount c;
  c.enemyType = ReadEnum<EnemyType>(f, "kind");
  // Bosses have their realms; a spawner cannot bring them into the open world.
  if (int(c.enemyType) < kBossCount) f.Fail("kind", "\"" + f.Text("kind") + "\" is a boss; spawners hold ordinary kinds");
  c.maxCount = f.IntIn("count", 1, 500);
  return c;
}

SpawnerLayout ReadSpawner(const Fields& f, const Terrain& terrain, glm::vec2 centre) {
  RejectUnknownFields(f, {"at", "radius", "enemies"});
  SpawnerLayout s;
  s.at = Vec2(f, "at");
  // Up to 3 m, the footing test at the end demands that the 3 m disc be wholly walkable. A 20 m
  // spawner needs that too, but may have up to a fifth of its full disc in water or on rock.
  s.radius = f.FloatIn("radius", 1, 200);
  const auto& list = f.Array("enemies");
  if (list.empty()) f.Fail("enemies", "a spawner needs at least one kind");
  for (size_t i = 0; i < list.size(); ++i)
    s.enemies.push_back(ReadEnemyCount(f.Child(list[i], f.entry() + ".enemies[" + std::to_string(i) + "]")));
  // Its beasts appear anywhere on the walkable part of its disc.
  RequireFooting(f, "at", terrain, centre + s.at, 3, s.radius, 0.8f);
  return s;
}

// XLY and SSY have no visit key; every other region's landing point writes its own.
bool RegionHasKey(const std::string& name) { return name != "XLY" && name != "SSY"; }

void ReadLanding(const Fields& region, RegionLayout& r, const Terrain& terrain) {
  bool needsKey = RegionHasKey(r.name);
  // A missing landing is an error only for a region with a visit key. XLY and SSY may go without;
  // hasLanding then stays false and no landing point is built.
  if (!region.Has("landing")) {
    if (needsKey) region.Fail("landing", "missing (the region's visit key \"" + r.name + "\" is written by it)");
    return;
  }
  Fields f = region.Child(region.Object("landing"), region.entry() + ".landing");
  RejectUnknownFields(f, {"at", "radius", "pointName"});
  r.hasLanding = true;
  r.landing.at = Vec2(f, "at");
  r.landing.radius = f.FloatIn("radius", 0.5f, 50);
  // At most 4 m round the point must be walkable: a landing of radius 6 is tested over 4 m, one of
  // radius 2 over 2 m.
  RequireFooting(f, "at", terrain, r.center + r.landing.at, std::min(r.landing.radius, 4.f));
  // pointName passes the unknown-field check above, so it is refused here for a keyless region,
  // with a message that says why.
  if (!needsKey) {
    if (f.Has("pointName")) f.Fail("pointName", r.name + " has no visit key; remove the field");
    return;
  }
  r.landing.pointName = f.Text("pointName");
  if (r.landing.pointName != r.name)
    f.Fail("pointName", "must be the region's key \"" + r.name + "\", found \"" + r.landing.pointName + "\"");
}

// `index` picks the expected name, so the caller must have checked the number of regions.
// `prevMax` keeps the levels free of gaps and overlaps: the first region starts at 1, and after
// one of levels 1 to 5 the next must start at 6.
RegionLayout ReadRegion(const Fields& f, size_t index, const Terrain& terrain, int prevMax) {
  RejectUnknownFields(f, {"name", "title", "levels", "spawners", "landing"});
  RegionLayout r;
  r.name = f.Text("name");
  if (r.name != kRegionNames[index])
    f.Fail("name", std::string("regions go in level order: expected \"") + kRegionNames[index] + "\", found \"" + r.name + "\"");
  const TerrainArea* area = terrain.FindArea(r.name);
  // The area is dereferenced right after this, so Fail must not return.
  if (!area) f.Fail("name", "the terrain has no area named \"" + r.name + "\"");
  r.center = area->center;
  r.radius = area->radius;
  r.title = f.Text("title");
  const auto& lv = f.Array("levels");
  if (lv.size() != 2 || !lv[0].is_number_integer() || !lv[1].is_number_integer() || lv[0] > lv[1])
    f.Fail("levels", "expected [first, last] whole numbers, found " + lv.dump());
  r.minLv = lv[0].get<int>();
  r.maxLv = lv[1].get<int>();
  if (r.minLv != prevMax + 1)
    f.Fail("levels", "must start at " + std::to_string(prevMax + 1) + ", right after the previous region");
  const auto& sp = f.Array("spawners");
  if (sp.empty()) f.Fail("spawners", "a region needs at least one spawner");
  for (size_t i = 0; i < sp.size(); ++i)
    r.spawners.push_back(ReadSpawner(f.Child(sp[i], r.name + ".spawners[" + std::to_string(i) + "]"), terrain, r.center));
  ReadLanding(f, r, terrain);
  return r;
}

ItemLayout ReadItem(const Fields& f, const std::vector<RegionLayout>& regions, const Terrain& terrain) {
  RejectUnknownFields(f, {"type", "name", "desc", "region", "at"});
  ItemLayout it;
  it.type = ReadEnum<ItemType>(f, "type");
  it.name = f.Text("name");
  it.desc = f.Text("desc", "");
  std::string region = f.Text("region");
  it.region = -1;
  // Names are unique here, since each region was matched to its own slot in kRegionNames; at most
  // one index is found.
  for (size_t i = 0; i < regions.size(); ++i)
    if (regions[i].name == region) it.region = int(i);
  if (it.region < 0) f.Fail("region", "unknown region \"" + region + "\"");
  it.at = Vec2(f, "at");
  RequireFooting(f, "at", terrain, regions[size_t(it.region)].center + it.at, 1);
  return it;
}

RealmLayout ReadRealm(const Fields& f, size_t index, const Terrain& terrain) {
  RejectUnknownFields(f, {"name", "field", "start", "door"});
  RealmLayout r;
  r.name = f.Text("name");
  if (r.name != kRealmNames[index])
    f.Fail("name", std::string("realms go in realm order: expected \"") + kRealmNames[index] + "\", found \"" + r.name + "\"");
  r.field = f.Text("field");
  // "main" is the open world's field, so it cannot serve as an arena. Once past this line, the
  // lookup of the field's centre below cannot yield null.
  if (r.field == "main" || !terrain.Field(r.field)) f.Fail("field", "the terrain has no arena named \"" + r.field + "\"");
  r.start = Vec2(f, "start");
  r.door = Vec2(f, "door");
  if (!terrain.main().Contains(r.door.x, r.door.y)) f.Fail("door", "lies outside the main world");
  RequireFooting(f, "door", terrain, r.door, 3);
  RequireFooting(f, "door", terrain, RealmReturnSpot(r.door), 1.5f);  // where the player comes back
  // Start, boss and exit are all offsets from the arena's centre. The last two are constants and
  // not in the file, so their failures are reported against "field", the entry that chose the
  // arena.
  const glm::vec2 c = terrain.Field(r.field)->center();
  RequireFooting(f, "start", terrain, c + r.start, 3);
  // The boss's spot and the exit are the realm's own; the arena must carry them.
  RequireFooting(f, "field", terrain, c + kRealmBossAt, 4);
  RequireFooting(f, "field", terrain, c + kRealmExitAt, 3);
  return r;
}

}  // namespace

WorldLayout WorldLayout::Parse(const nlohmann::json& j, const Terrain& terrain, const std::string& file) {
  Fields top(j, file, "layout");
  if (!j.is_object()) top.Fail("regions", "the file must hold an object");
  RejectUnknownFields(top, {"_about", "regions", "items", "realms"});
  WorldLayout w;
  const auto& regions = top.Array("regions");
  // The count is checked before the loop because ReadRegion indexes kRegionNames; the realms below
  // follow the same rule.
  if (regions.size() != kRegionNames.size())
    top.Fail("regions", "expected the 8 regions XLY, JXHA, ZHD, HKPY, FYP, SSY, PYG, WLY, found " + std::to_string(regions.size()));
  int prevMax = 0;
  for (size_t i = 0; i < regions.size(); ++i) {
    w.regions.push_back(ReadRegion(top.Child(regions[i], "regions[" + std::to_string(i) + "]"), i, terrain, prevMax));
    prevMax = w.regions.back().maxLv;
  }
  const auto& items = top.Array("items");
  for (size_t i = 0; i < items.size(); ++i)
    w.items.push_back(ReadItem(top.Child(items[i], "items[" + std::to_string(i) + "]"), w.regions, terrain));
  const auto& realms = top.Array("realms");
  if (realms.size() != kRealmNames.size())
    top.Fail("realms", "expected the 4 realms DesertScene, ForestScene, VolcanoScene, SeaScene, found " + std::to_string(realms.size()));
  for (size_t i = 0; i < realms.size(); ++i)
    w.realms.push_back(ReadRealm(top.Child(realms[i], "realms[" + std::to_string(i) + "]"), i, terrain));
  return w;
}

WorldLayout WorldLayout::Load(const Terrain& terrain, const std::string& file) {
  return Parse(Content::LoadJson(file), terrain, file);
}

// Steps 8 m from the door towards the world's origin. A door at (30, 40) is 50 m out, the
// direction is about (-0.6, -0.8), and the spot is about (25.2, 33.6). The small offset gives a
// door at the origin a direction, where normalizing zero would yield NaN.
glm::vec2 RealmReturnSpot(glm::vec2 door) {
  const glm::vec2 toCentre = glm::normalize(-door + glm::vec2(1e-3f));
  return door + 8.f * toCentre;
}

// Sums the maximum counts, not living beasts: a spawner with kinds of 5 and 3 adds 8.
size_t WorldLayout::EnemyTotal() const {
  size_t n = 0;
  for (auto& r : regions)
    for (auto& s : r.spawners)
      for (auto& e : s.enemies) n += size_t(e.maxCount);
  return n;
}

}  // namespace yishou
