// The ground of the world: the terrain drawn with its region colours blended
// with rock on the slopes, sand and foam at the shore and a mottle of
// noise, collided on layer "Terrain"; water planes; trees and rocks of
// several shapes; grass near the camera; the navigation mesh built from the
// same triangles; and the sky and sun.
#include <algorithm>
#include <cmath>
#include <map>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/assets/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/GroundDetail.h"
#include "engine/render/ImplicitMesh.h"
#include "engine/render/Lighting.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/WorldRenderers.h"
#include "engine/terrain/Terrain.h"
#include "game/scenes/Game.h"
#include "game/scenes/WorldBuild.h"

namespace yishou {
namespace {

// --- the ground's colour ---
//
// Smooth value noise by the arithmetic hash of the lattice corners (no
// random state: the ground looks the same on every run).
float Lattice(int x, int z) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(z) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xffff) / 65535.f;
}
float Noise(float x, float z) {
  const int ix = int(std::floor(x)), iz = int(std::floor(z));
  float fx = x - float(ix), fz = z - float(iz);
  fx = fx * fx * (3 - 2 * fx);
  fz = fz * fz * (3 - 2 * fz);
  const float a = Lattice(ix, iz), b = Lattice(ix + 1, iz), c = Lattice(ix, iz + 1), d = Lattice(ix + 1, iz + 1);
  return glm::mix(glm::mix(a, b, fx), glm::mix(c, d, fx), fz);
}
float Mottle(float x, float z) { return Noise(x / 23.f, z / 23.f) * 0.6f + Noise(x / 6.f + 17, z / 6.f) * 0.4f; }

// The region's colour, varied by a mottle, turning to rock where the ground
// is steep, to sand just above the water and to foam at its edge.
glm::vec3 GroundColour(const HeightField& f, float x, float z, glm::vec3 normal) {
  const glm::vec3 region = f.ColorAt(x, z);
  const float n = Mottle(x, z), above = f.HeightAt(x, z) - f.waterLevel();
  const float slope = 1 - normal.y;  // 0 flat, about 0.13 at 30 degrees
  glm::vec3 c = region * (0.84f + 0.3f * n);
  // Dry patches on grass: a little towards straw.
  const float green = region.g - std::max(region.r, region.b);
  c = glm::mix(c, glm::vec3(0.62f, 0.58f, 0.34f), std::max(green, 0.f) * glm::smoothstep(0.62f, 0.85f, Noise(x / 41.f + 3, z / 41.f)) * 0.9f);
  // Rock takes after its ground: dark basalt under a dark ground, pale
  // sandstone under sand, grey among the grass.
  const float light = glm::dot(region, glm::vec3(0.3f, 0.55f, 0.15f)) / 0.5f;
  const glm::vec3 rock = glm::vec3(0.46f, 0.43f, 0.4f) * (0.85f + 0.3f * Noise(x / 3.f, z / 3.f)) *
                         glm::mix(glm::vec3(1), region * 1.4f, 0.25f) * glm::mix(1.f, light, 0.6f);
  c = glm::mix(c, rock, glm::smoothstep(0.1f, 0.26f, slope));
  if (f.minHeight() < f.waterLevel()) {
    const glm::vec3 sand{0.82f, 0.76f, 0.56f};
    c = glm::mix(c, sand * (0.92f + 0.12f * n), glm::smoothstep(1.6f, 0.5f, above) * (1 - glm::smoothstep(0.2f, 0.35f, slope)));
    c = glm::mix(c, glm::vec3(0.93f, 0.94f, 0.9f), glm::smoothstep(0.35f, 0.05f, std::abs(above - 0.05f)) * 0.7f);  // foam
    c = glm::mix(c, c * glm::vec3(0.55f, 0.62f, 0.7f), glm::smoothstep(0.f, -1.5f, above));  // wet and deep
  }
  return glm::clamp(c, glm::vec3(0), glm::vec3(1));
}

// How thick grass grows: on green, gentle ground above the shore, in clumps.
float GrassDensity(const Terrain& t, float x, float z) {
  const HeightField* f = t.FieldAt(x, z);
  if (!f) return 0;
  const glm::vec3 region = f->ColorAt(x, z);
  const float green = glm::clamp((region.g - std::max(region.r, region.b)) * 5.f, 0.f, 1.f);
  const float above = f->HeightAt(x, z) - f->waterLevel();
  const float slope = 1 - f->NormalAt(x, z).y;
  return green * glm::smoothstep(1.2f, 2.2f, above) * (1 - glm::smoothstep(0.06f, 0.16f, slope)) *
         glm::smoothstep(0.25f, 0.6f, Mottle(x * 1.7f, z * 1.7f));
}

// --- the ground as drawn ---
//
// The terrain is drawn in square chunks so that the view's frustum keeps
// only the few near the camera (a single mesh of the whole island put every
// triangle through the vertex stage each frame), each with coarser meshes
// for distance: every 2nd, 4th and 8th sample. A skirt hangs from each
// chunk's rim, so that a coarse chunk beside a fine one shows no cracks.
constexpr int kChunkCells = 32;
constexpr int kLodStrides[] = {1, 2, 4, 8};
constexpr float kLodFrom[] = {0, 45, 90, 180};  // metres to the chunk's box

MeshPtr ChunkMesh(const HeightField& f, int i0, int j0, int i1, int j1, int stride, const std::string& name) {
  auto m = std::make_shared<Mesh>();
  m->name = name;
  auto ticks = [stride](int a, int b) {
    std::vector<int> t;
    for (int k = a; k < b; k += stride) t.push_back(k);
    t.push_back(b);
    return t;
  };
  const std::vector<int> xs = ticks(i0, i1), zs = ticks(j0, j1);
  const uint32_t w = uint32_t(xs.size()), h = uint32_t(zs.size());
  auto add = [&](int i, int j, float drop) {
    const float x = f.origin().x + float(i) * f.cellSize(), z = f.origin().y + float(j) * f.cellSize();
    m->positions.push_back({x, f.Sample(i, j) - drop, z});
    const glm::vec3 n = f.NormalAt(x, z);
    m->normals.push_back(n);
    m->colors.emplace_back(GroundColour(f, x, z, n), 1);
  };
  for (int j : zs)
    for (int i : xs) add(i, j, 0);
  for (uint32_t j = 0; j + 1 < h; ++j)
    for (uint32_t i = 0; i + 1 < w; ++i) {
      const uint32_t a = j * w + i, b = a + 1, c = a + w, d = c + 1;
      m->indices.insert(m->indices.end(), {a, c, b, b, c, d});  // the collision surface's diagonal
    }
  // The rim, walked once around, and a skirt below it (both faces: it is
  // seen from outside the chunk whichever side the camera stands).
  std::vector<uint32_t> rim;
  for (uint32_t i = 0; i < w; ++i) rim.push_back(i);
  for (uint32_t j = 1; j < h; ++j) rim.push_back(j * w + w - 1);
  for (uint32_t i = w - 1; i-- > 0;) rim.push_back((h - 1) * w + i);
  for (uint32_t j = h - 1; j-- > 1;) rim.push_back(j * w);
  const float drop = f.cellSize() * float(stride);
  const uint32_t base = uint32_t(m->positions.size());
  for (uint32_t k : rim) {
    const glm::vec3 p = m->positions[k];
    m->positions.push_back(p - glm::vec3(0, drop, 0));
    m->normals.push_back(m->normals[k]);
    m->colors.push_back(m->colors[k]);
  }
  const uint32_t n = uint32_t(rim.size());
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t a = rim[k], b = rim[(k + 1) % n], c = base + k, d = base + (k + 1) % n;
    m->indices.insert(m->indices.end(), {a, b, c, b, d, c, a, c, b, b, c, d});
  }
  m->Finish();
  return m;
}

void AddTerrainChunks(GameObject* root, const Terrain& terrain) {
  MaterialPtr shared;
  for (const auto& fp : terrain.fields()) {
    const HeightField& f = *fp;
    const int cx = f.samplesX() - 1, cz = f.samplesZ() - 1;
    for (int j0 = 0; j0 < cz; j0 += kChunkCells)
      for (int i0 = 0; i0 < cx; i0 += kChunkCells) {
        const int i1 = std::min(i0 + kChunkCells, cx), j1 = std::min(j0 + kChunkCells, cz);
        const std::string name = f.name() + "_" + std::to_string(i0 / kChunkCells) + "_" + std::to_string(j0 / kChunkCells);
        GameObject* chunk = GameObject::Create("Chunk_" + name, root);
        chunk->layer = root->layer;
        MeshRenderer* r = AddTerrainRenderer(chunk, ChunkMesh(f, i0, j0, i1, j1, 1, name));
        if (shared) r->SetMaterial(shared);
        else shared = r->sharedMaterial();
        for (size_t l = 1; l < std::size(kLodStrides); ++l)
          r->lods.push_back({ChunkMesh(f, i0, j0, i1, j1, kLodStrides[l], name), kLodFrom[l]});
      }
  }
}

// Trees and rocks merged by chunk of the same size: one draw for each
// chunk in view, and the far ones culled with it. Each obstacle takes one
// of a few shapes and a shade of its colour by a hash of where it stands.
struct PropShapes {
  MeshPtr trunk = Meshes::Cylinder(1, 0.7f, 1, 6, {0.42f, 0.3f, 0.2f, 1});
  MeshPtr pale = Meshes::Cylinder(1, 0.7f, 1, 6, {0.85f, 0.82f, 0.74f, 1});
  MeshPtr cone = Meshes::Cylinder(1, 0, 1, 8, {0.16f, 0.38f, 0.2f, 1});
  MeshPtr canopy, rocks[3];
  PropShapes() {
    // A round crown of a few melted blobs, unit size, coarse (trees are many).
    SoftBody crown;
    crown.blend = 0.35f;
    const glm::vec4 leaf{0.26f, 0.5f, 0.22f, 1}, lit{0.36f, 0.6f, 0.26f, 1};
    crown.shapes = {SoftShape::Ellipsoid({0, 0, 0}, {0.8f, 0.6f, 0.8f}, leaf), SoftShape::Ellipsoid({0.45f, 0.3f, 0.1f}, glm::vec3(0.5f), lit),
                    SoftShape::Ellipsoid({-0.35f, 0.35f, -0.3f}, glm::vec3(0.5f), lit), SoftShape::Ellipsoid({0, 0.55f, 0.2f}, glm::vec3(0.42f), lit)};
    canopy = MeshSoftBody(crown, 0.34f, [](glm::vec3 p, glm::vec3 n, glm::vec4 base, int) {
      return glm::vec4(glm::vec3(base) * (0.75f + 0.35f * std::max(n.y, 0.f)), 1);  // darker under the crown
    });
    // Rocks: a ball pushed in and out by noise, its foot flattened.
    for (int k = 0; k < 3; ++k) {
      MeshPtr r = Meshes::Sphere(1, 9, 6, glm::vec4(1));
      for (size_t i = 0; i < r->positions.size(); ++i) {
        glm::vec3& p = r->positions[i];
        const float bump = 0.75f + 0.5f * Noise(p.x * 1.8f + float(k) * 7, p.z * 1.8f + p.y * 1.3f);
        p *= bump;
        p.y = std::max(p.y, -0.25f);
        const float shade = 0.8f + 0.25f * (p.y + 0.25f);
        r->colors[i] = glm::vec4(glm::vec3(shade), 1);
      }
      r->normals.clear();
      r->Finish();
      rocks[k] = r;
    }
  }
};

void AddObstacleRenderers(GameObject* parent, const Terrain& terrain) {
  const PropShapes shapes;
  auto material = std::make_shared<Material>(Shaders::Standard);
  material->name = "Obstacles";
  std::map<std::pair<int, int>, MeshPtr> chunks;
  const float size = kChunkCells * terrain.main().cellSize();
  for (const TerrainObstacle& o : terrain.Obstacles()) {
    MeshPtr& m = chunks[{int(std::floor(o.position.x / size)), int(std::floor(o.position.z / size))}];
    if (!m) {
      m = std::make_shared<Mesh>();
      m->name = "Obstacles";
    }
    const float pick = Lattice(int(o.position.x * 7), int(o.position.z * 7)), shade = 0.85f + 0.3f * Lattice(int(o.position.z * 5), int(o.position.x * 3));
    const glm::mat4 at = glm::rotate(glm::translate(glm::mat4(1), o.position), pick * 6.28f, glm::vec3(0, 1, 0));
    const float r = o.radius, h = o.height;
    if (o.kind == "tree") {
      const glm::vec4 tint(shade, shade, shade, 1);
      if (pick < 0.45f) {  // a pine: three tiers
        m->Append(*shapes.trunk, glm::scale(at, {r * 0.45f, h * 0.35f, r * 0.45f}));
        for (int t = 0; t < 3; ++t) {
          const float y = h * (0.22f + 0.22f * float(t)), w = r * (3.2f - 0.8f * float(t));
          m->Append(*shapes.cone, glm::scale(glm::translate(at, {0, y, 0}), {w, h * 0.42f, w}), tint * glm::vec4(1, 1 + 0.05f * float(t), 1, 1));
        }
      } else if (pick < 0.8f) {  // a broadleaf: a round crown on a trunk
        m->Append(*shapes.trunk, glm::scale(at, {r * 0.5f, h * 0.55f, r * 0.5f}));
        m->Append(*shapes.canopy, glm::scale(glm::translate(at, {0, h * 0.62f, 0}), {r * 3.2f, h * 0.42f, r * 3.2f}), tint);
      } else {  // a pale-barked tree with a light, narrow crown
        m->Append(*shapes.pale, glm::scale(at, {r * 0.35f, h * 0.7f, r * 0.35f}));
        m->Append(*shapes.canopy, glm::scale(glm::translate(at, {0, h * 0.72f, 0}), {r * 2.0f, h * 0.34f, r * 2.0f}),
                  tint * glm::vec4(1.25f, 1.15f, 0.8f, 1));
      }
    } else {
      const glm::vec3 stone = glm::mix(glm::vec3(0.5f, 0.48f, 0.45f), glm::vec3(0.56f, 0.5f, 0.42f), pick) * shade;
      m->Append(*shapes.rocks[int(pick * 3) % 3], glm::scale(at, {r, h * 0.6f, r * (0.8f + 0.4f * pick)}), glm::vec4(stone, 1));
    }
  }
  for (auto& [key, mesh] : chunks) {
    mesh->Finish();
    GameObject* g = GameObject::Create("Obstacles_" + std::to_string(key.first) + "_" + std::to_string(key.second), parent);
    auto* r = g->AddComponent<MeshRenderer>();
    r->mesh = mesh;
    r->SetMaterial(material);
  }
}

// The sea over a field, and an open sea around it reaching past the far
// clip, so that from the shore the water runs into the fog at the horizon
// instead of stopping at the field's edge against the sky.
void AddWater(const HeightField& f, GameObject* parent) {
  constexpr glm::vec4 kSea{0.15f, 0.45f, 0.7f, 0.65f};
  constexpr float kOpenSea = 400;  // metres beyond the field on every side
  auto plane = [&](glm::vec2 size, glm::vec2 centre) {
    GameObject* water = CreateWaterPlane(size, f.waterLevel(), kSea, parent);
    water->transform().SetPosition({centre.x, f.waterLevel(), centre.y});
  };
  const glm::vec2 c = f.center(), h = f.size() * 0.5f;
  plane(f.size(), c);
  // A strip beyond each edge that meets the sea (a coast), corners included.
  auto wet = [&](bool alongX, int fixed) {
    const int n = alongX ? f.samplesX() : f.samplesZ();
    for (int k = 0; k < n; k += 4)
      if ((alongX ? f.Sample(k, fixed) : f.Sample(fixed, k)) < f.waterLevel()) return true;
    return false;
  };
  const bool north = wet(true, f.samplesZ() - 1), south = wet(true, 0);
  const bool east = wet(false, f.samplesX() - 1), west = wet(false, 0);
  const float x0 = c.x - h.x - (west ? kOpenSea : 0), x1 = c.x + h.x + (east ? kOpenSea : 0);
  if (north) plane({x1 - x0, kOpenSea}, {(x0 + x1) * 0.5f, c.y + h.y + kOpenSea * 0.5f});
  if (south) plane({x1 - x0, kOpenSea}, {(x0 + x1) * 0.5f, c.y - h.y - kOpenSea * 0.5f});
  if (east) plane({kOpenSea, f.size().y}, {c.x + h.x + kOpenSea * 0.5f, c.y});
  if (west) plane({kOpenSea, f.size().y}, {c.x - h.x - kOpenSea * 0.5f, c.y});
}

void AddObstacleColliders(GameObject* parent, const std::vector<TerrainObstacle>& obstacles) {
  for (const TerrainObstacle& o : obstacles) {
    GameObject* go = GameObject::Create(o.kind, parent);
    go->transform().SetPosition(o.position);
    auto* c = go->AddComponent<CapsuleCollider>();
    c->radius = o.radius;
    c->height = std::max(o.height, o.radius * 2);
    c->center = {0, c->height * 0.5f, 0};
  }
}

}  // namespace

std::shared_ptr<const Terrain> LoadWorldTerrain(std::string* error) {
  TerrainLoadResult r = Terrain::Load(Content::Dir() / "world" / "terrain.json");
  if (!r) {
    const std::string why = r.error ? r.error->message() : "world/terrain.json: could not be read";
    ContentError("world/terrain.json", "", "", why);  // an empty world is no world: the run stops
    if (error) *error = why;
  }
  return r.terrain;
}

// Triangles wholly under water are left out, so beasts keep to the land.
NavBuildInput WorldNavInput(const Terrain& terrain) {
  const TerrainMesh ground = terrain.BuildMesh();
  NavBuildInput in;
  in.vertices = ground.positions;
  for (size_t i = 0; i + 2 < ground.indices.size(); i += 3) {
    const uint32_t a = ground.indices[i], b = ground.indices[i + 1], c = ground.indices[i + 2];
    const float top = std::max({ground.positions[a].y, ground.positions[b].y, ground.positions[c].y});
    const HeightField* f = terrain.FieldAt(ground.positions[a].x, ground.positions[a].z);
    if (f && top < f->waterLevel() - 0.3f) continue;
    in.indices.insert(in.indices.end(), {a, b, c});
  }
  for (const TerrainObstacle& o : terrain.Obstacles()) in.obstacles.push_back(NavObstacle::Cylinder(o.position, o.radius, o.height));
  return in;
}

std::filesystem::path NavCacheDir() {
  if (Game::options().memoryStore) return {};
  auto dir = Game::options().dataDir.empty() ? DefaultDataDir() : Game::options().dataDir;
  return dir / "navcache";
}

WorldGround BuildGround(std::shared_ptr<const Terrain> terrain, const std::filesystem::path& navCacheDir) {
  WorldGround g;
  g.terrain = terrain;
  g.root = GameObject::Create("Terrain");
  g.root->layer = LayerMask::NameToLayer("Terrain");
  AddTerrainChunks(g.root, *terrain);
  g.root->AddComponent<TerrainCollider>()->SetTerrain(terrain);
  for (const auto& f : terrain->fields())
    if (f->minHeight() < f->waterLevel()) AddWater(*f, g.root);
  // Grass round the camera, coloured as the ground under it.
  auto* detail = g.root->AddComponent<GroundDetail>();
  detail->height = [terrain](float x, float z) { return terrain->HeightAt(x, z); };
  detail->density = [terrain](float x, float z) { return GrassDensity(*terrain, x, z); };
  detail->color = [terrain](float x, float z) {
    const HeightField* f = terrain->FieldAt(x, z);
    return f ? GroundColour(*f, x, z, f->NormalAt(x, z)) * 1.15f : glm::vec3(0.35f, 0.6f, 0.25f);
  };
  GameObject* obstacles = GameObject::Create("Obstacles");
  AddObstacleRenderers(obstacles, *terrain);
  AddObstacleColliders(obstacles, terrain->Obstacles());

  NavBuildResult nav = NavMesh::Build(WorldNavInput(*terrain), navCacheDir);
  g.navBuilt = nav.ok;
  g.navFromCache = nav.fromCache;
  g.navSeconds = nav.seconds;
  if (nav.ok) Log::Info("world: navigation mesh {} polygons in {} tiles, {:.2f} s{}", nav.polygons, nav.tiles, nav.seconds,
                        nav.fromCache ? " (cached)" : "");
  return g;
}

void BuildSkyAndLight() {
  RenderSettings::skybox = MakeSkyMaterial({0.25f, 0.45f, 0.8f, 1}, {0.75f, 0.85f, 0.95f, 1}, {0.4f, 0.42f, 0.38f, 1});
  RenderSettings::skybox->SetFloat("_Rotation", 176);
  RenderSettings::skybox->SetFloat("_Exposure", 1);
  GameObject* sun = GameObject::Create("Directional Light");
  sun->transform().SetRotation(glm::quat(glm::radians(glm::vec3(50, -30, 0))));
  sun->AddComponent<Light>()->color = {1, 1, 1, 1};
}

}  // namespace yishou
