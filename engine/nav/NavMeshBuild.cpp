// The tiled Recast build: triangles are bucketed by tile, each tile is
// voxelised, carved by the obstacles, eroded by the agent radius and turned
// into a Detour tile, on a few worker threads. Tiles are independent (each
// has its own border), so threads share only the read-only input.
#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include "engine/nav/NavInternal.h"

namespace yishou::navdetail {
namespace {

// dtQueryFilter rejects polygons whose flags are zero, so each polygon gets at least this bit.
constexpr unsigned short kWalkableFlag = 1;

// Tile layout shared by all workers and not changed once they start. Every tile's bounds are
// computed from the same origin, so neighbouring edges line up.
struct Grid {
  float bmin[3], bmax[3];
  int tilesX = 0, tilesZ = 0;
  float tileWorld = 0;  // tile side in metres
  float borderWorld = 0;
  int borderCells = 0;
};

// Recast objects must go back through their own free functions. With these deleters the early
// returns in BuildTile release whatever was built so far.
struct HeightfieldDel { void operator()(rcHeightfield* p) const { rcFreeHeightField(p); } };
struct CompactDel { void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); } };
struct ContourDel { void operator()(rcContourSet* p) const { rcFreeContourSet(p); } };
struct PolyDel { void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); } };
struct DetailDel { void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); } };

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Triangles whose xz bounds meet a tile (border included), per tile.
std::vector<std::vector<int>> BucketTriangles(const NavBuildInput& in, const Grid& g) {
  std::vector<std::vector<int>> buckets(size_t(g.tilesX) * g.tilesZ);
  const size_t tris = in.indices.size() / 3;
  for (size_t t = 0; t < tris; ++t) {
    const glm::vec3& a = in.vertices[in.indices[t * 3]];
    const glm::vec3& b = in.vertices[in.indices[t * 3 + 1]];
    const glm::vec3& c = in.vertices[in.indices[t * 3 + 2]];
    // Growing the triangle by the border equals growing each tile. With 64 m tiles and a 2 m
    // border, a triangle spanning 65 to 70 m becomes 63 to 72 and lands in tiles 0 and 1, so tile
    // 0 sees the ground just past its edge.
    const float minX = std::min({a.x, b.x, c.x}) - g.borderWorld - g.bmin[0];
    const float maxX = std::max({a.x, b.x, c.x}) + g.borderWorld - g.bmin[0];
    const float minZ = std::min({a.z, b.z, c.z}) - g.borderWorld - g.bmin[2];
    const float maxZ = std::max({a.z, b.z, c.z}) + g.borderWorld - g.bmin[2];
    // The border pushes outer triangles past the grid, giving tile -1 or tilesX, so the range is
    // clamped to tiles that exist.
    const int x0 = std::max(0, int(std::floor(minX / g.tileWorld)));
    const int x1 = std::min(g.tilesX - 1, int(std::floor(maxX / g.tileWorld)));
    const int z0 = std::max(0, int(std::floor(minZ / g.tileWorld)));
    const int z1 = std::min(g.tilesZ - 1, int(std::floor(maxZ / g.tileWorld)));
    // A bounding box test: a long diagonal triangle also enters tiles it does not cross, where
    // rasterisation clips it away. Row-major order here must match the numbering in BuildTiles.
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) buckets[size_t(z) * g.tilesX + x].push_back(int(t));
  }
  return buckets;
}

void MarkObstacle(rcContext& ctx, const NavObstacle& o, const NavBuildSettings& s, rcCompactHeightfield& chf) {
  // Reach below the base by a climb step so ground under a sunken rock is caught.
  const float y0 = o.position.y - s.agentMaxClimb - s.cellHeight;
  // A negative height counts as 0, so the top never drops below the base. By default a 2 m
  // obstacle covers 2.8 m in all, 0.8 of it below the base.
  const float y1 = o.position.y + std::max(o.height, 0.0f);
  // Recast marks a cell when its centre is inside; half a cell more marks
  // every cell the obstacle touches, so corners are not clipped.
  const float pad = s.cellSize * 0.5f;
  if (o.shape == NavObstacle::Shape::Cylinder) {
    const float base[3] = {o.position.x, y0, o.position.z};
    rcMarkCylinderArea(&ctx, base, o.radius + pad, y1 - y0, RC_NULL_AREA, chf);
    return;
  }
  const float yaw = glm::radians(o.yawDegrees);
  const float c = std::cos(yaw), sn = std::sin(yaw);
  // Listed in order around the box; rcMarkConvexPolyArea needs the outline in sequence, not
  // crossing itself.
  const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  float verts[12];
  for (int i = 0; i < 4; ++i) {
    const float lx = corners[i].x * (o.halfExtents.x + pad), lz = corners[i].y * (o.halfExtents.y + pad);
    // Rotation about +Y in a left-handed frame: x' = x cos + z sin, z' = -x sin + z cos.
    verts[i * 3] = o.position.x + lx * c + lz * sn;
    // Only x and z of the outline matter; the vertical range comes from y0 and y1 in the call
    // below.
    verts[i * 3 + 1] = o.position.y;
    verts[i * 3 + 2] = o.position.z - lx * sn + lz * c;
  }
  rcMarkConvexPolyArea(&ctx, verts, 4, y0, y1, RC_NULL_AREA, chf);
}

bool ObstacleTouches(const NavObstacle& o, const float* bmin, const float* bmax) {
  // A coarse test that spares most tiles the marking. The half diagonal covers a box at any yaw,
  // and the extra metre leaves room for the half-cell pad.
  const float r = (o.shape == NavObstacle::Shape::Cylinder ? o.radius : glm::length(o.halfExtents)) + 1;
  return o.position.x + r >= bmin[0] && o.position.x - r <= bmax[0] && o.position.z + r >= bmin[2] &&
         o.position.z - r <= bmax[2];
}

// One tile; false with `error` on a hard failure, true with empty data when
// the tile simply has nothing walkable.
bool BuildTile(const NavBuildInput& in, const Grid& g, int tx, int tz, const std::vector<int>& tris,
               TileBlob& out, std::string& error) {
  const NavBuildSettings& s = in.settings;
  out.x = tx;
  // Detour calls the second tile axis y; here it runs along world z.
  out.y = tz;
  if (tris.empty()) return true;
  // Logging and timers are off, and each tile has its own context, so workers share none.
  rcContext ctx(false);
  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  // Rounded toward the stricter side: with 0.2 m cells a height of 1.9 becomes 10 cells and a
  // climb of 0.5 becomes 2. The radius rounds up too, so an agent is not let into a gap or onto a
  // step it does not fit.
  cfg.walkableHeight = int(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = int(std::floor(s.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = int(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = int(s.edgeMaxLen / s.cellSize);
  cfg.maxSimplificationError = s.edgeMaxError;
  // Recast wants an area while the setting is the side of a square: 8 becomes 64 cells and 20
  // becomes 400.
  cfg.minRegionArea = int(rcSqr(s.regionMinSize));
  cfg.mergeRegionArea = int(rcSqr(s.regionMergeSize));
  cfg.maxVertsPerPoly = s.vertsPerPoly;
  cfg.tileSize = s.tileSize;
  cfg.borderSize = g.borderCells;
  // The field covers the tile plus a border on both sides: 128 + 2 * 4 = 136 cells by default.
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.width;
  cfg.detailSampleDist = s.detailSampleDist < 0.9f ? 0 : s.cellSize * s.detailSampleDist;
  cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
  // With 64 m tiles and a 2 m border, tile 1 runs from 62 to 130 m past the origin. Erosion and
  // regions near the seam thus see the neighbour's ground. The height range is the whole world's
  // in every tile, so cell heights count from one base and match across seams.
  cfg.bmin[0] = g.bmin[0] + tx * g.tileWorld - g.borderWorld;
  cfg.bmin[1] = g.bmin[1];
  cfg.bmin[2] = g.bmin[2] + tz * g.tileWorld - g.borderWorld;
  cfg.bmax[0] = g.bmin[0] + (tx + 1) * g.tileWorld + g.borderWorld;
  cfg.bmax[1] = g.bmax[1];
  cfg.bmax[2] = g.bmin[2] + (tz + 1) * g.tileWorld + g.borderWorld;

  std::unique_ptr<rcHeightfield, HeightfieldDel> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
    error = "out of memory for a heightfield";
    return false;
  }
  // Only the indices are gathered per tile; they still point into the full vertex array.
  std::vector<int> idx(tris.size() * 3);
  for (size_t i = 0; i < tris.size(); ++i)
    for (int k = 0; k < 3; ++k) idx[i * 3 + k] = int(in.indices[size_t(tris[i]) * 3 + k]);
  // Starts as unwalkable. rcMarkWalkableTriangles only raises those within the slope limit, so
  // steep faces still block but carry no ground.
  std::vector<unsigned char> areas(tris.size(), 0);
  const float* verts = &in.vertices[0].x;
  const int nv = int(in.vertices.size());
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nv, idx.data(), int(tris.size()), areas.data());
  if (!rcRasterizeTriangles(&ctx, verts, nv, idx.data(), areas.data(), int(tris.size()), *solid, cfg.walkableClimb)) {
    error = "rasterisation failed";
    return false;
  }
  // This filter can make spans walkable again, so it runs before the two that take walkability
  // away; run later, it could undo their work.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  std::unique_ptr<rcCompactHeightfield, CompactDel> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
    error = "compact heightfield failed";
    return false;
  }
  // The compact field replaces it, and freeing it now lowers the peak memory of each worker.
  solid.reset();
  if (chf->spanCount == 0) return true;
  // Obstacles before erosion, so that agents keep their radius from them too.
  for (const NavObstacle& o : in.obstacles)
    if (ObstacleTouches(o, cfg.bmin, cfg.bmax)) MarkObstacle(ctx, o, s, *chf);
  // Shrinks the ground by the agent radius, so the agent's centre can follow polygon edges without
  // its body entering a wall.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
    error = "erosion failed";
    return false;
  }
  bool regions = false;
  switch (s.partition) {
    case NavBuildSettings::Partition::Watershed:
      // Watershed grows regions from the distance field, so that must be built first; the other
      // two modes do without it.
      regions = rcBuildDistanceField(&ctx, *chf) &&
                rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea);
      break;
    case NavBuildSettings::Partition::Monotone:
      regions = rcBuildRegionsMonotone(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea);
      break;
    case NavBuildSettings::Partition::Layers:
      // Takes no merge size, so regionMergeSize has no effect in this mode.
      regions = rcBuildLayerRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea);
      break;
  }
  if (!regions) {
    error = "region partition failed";
    return false;
  }
  std::unique_ptr<rcContourSet, ContourDel> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
    error = "contours failed";
    return false;
  }
  if (cset->nconts == 0) return true;
  std::unique_ptr<rcPolyMesh, PolyDel> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
    error = "polygon mesh failed";
    return false;
  }
  std::unique_ptr<rcPolyMeshDetail, DetailDel> dmesh(rcAllocPolyMeshDetail());
  // Samples heights from the compact field, which is why chf has to live until here.
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) {
    error = "detail mesh failed";
    return false;
  }
  if (pmesh->npolys == 0) return true;
  // Detour indexes tile vertices with 16 bits and would refuse the tile anyway; testing here gives
  // a message that says what to change.
  if (pmesh->nverts >= 0xffff) {
    error = "a tile has too many vertices; use a smaller tileSize";
    return false;
  }
  // Moves Recast's walkable marker to area 0 and sets the flag that queries filter on.
  for (int i = 0; i < pmesh->npolys; ++i) {
    if (pmesh->areas[i] == RC_WALKABLE_AREA) pmesh->areas[i] = 0;
    pmesh->flags[i] = kWalkableFlag;
  }
  dtNavMeshCreateParams p{};
  p.verts = pmesh->verts;
  p.vertCount = pmesh->nverts;
  p.polys = pmesh->polys;
  p.polyAreas = pmesh->areas;
  p.polyFlags = pmesh->flags;
  p.polyCount = pmesh->npolys;
  p.nvp = pmesh->nvp;
  p.detailMeshes = dmesh->meshes;
  p.detailVerts = dmesh->verts;
  p.detailVertsCount = dmesh->nverts;
  p.detailTris = dmesh->tris;
  p.detailTriCount = dmesh->ntris;
  // These three are in metres, unlike the cell counts in cfg.
  p.walkableHeight = s.agentHeight;
  p.walkableRadius = s.agentRadius;
  p.walkableClimb = s.agentMaxClimb;
  p.tileX = tx;
  p.tileY = tz;
  p.tileLayer = 0;
  // The polygon mesh bounds already exclude the border, so neighbouring tiles meet edge to edge
  // and Detour can link them.
  rcVcopy(p.bmin, pmesh->bmin);
  rcVcopy(p.bmax, pmesh->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&p, &data, &size)) {
    error = "Detour tile data failed";
    return false;
  }
  // The bytes are copied so that TileBlob owns plain memory; Detour's own buffer must go back
  // through dtFree.
  out.data.assign(data, data + size);
  dtFree(data);
  return true;
}

// Smallest number of bits that can number v items: 1 gives 0, 5 gives 3, 8 gives 3.
int Log2Ceil(unsigned v) {
  int r = 0;
  while ((1u << r) < v) ++r;
  return r;
}

}  // namespace

// Returns an empty string when the input is usable. The build indexes vertices and divides by cell
// sizes without further checks, so it relies on these tests having passed.
std::string Validate(const NavBuildInput& in) {
  const NavBuildSettings& s = in.settings;
  if (in.vertices.empty() || in.indices.empty()) return "no triangles to build from";
  if (in.indices.size() % 3 != 0) return "index count " + std::to_string(in.indices.size()) + " is not a multiple of 3";
  if (in.vertices.size() > size_t(std::numeric_limits<int>::max())) return "too many vertices";
  for (size_t i = 0; i < in.vertices.size(); ++i)
    if (!Finite(in.vertices[i])) return "vertex " + std::to_string(i) + " is not a finite number";
  for (size_t i = 0; i < in.indices.size(); ++i)
    if (in.indices[i] >= in.vertices.size())
      return "index " + std::to_string(i) + " points past the " + std::to_string(in.vertices.size()) + " vertices";
  for (size_t i = 0; i < in.obstacles.size(); ++i) {
    const NavObstacle& o = in.obstacles[i];
    if (!Finite(o.position) || !std::isfinite(o.radius) || !std::isfinite(o.height) || !std::isfinite(o.yawDegrees) ||
        !std::isfinite(o.halfExtents.x) || !std::isfinite(o.halfExtents.y))
      return "obstacle " + std::to_string(i) + " has a non-finite field";
  }
  auto positive = [](float v) { return std::isfinite(v) && v > 0; };
  if (!positive(s.cellSize) || !positive(s.cellHeight)) return "cell size and cell height must be positive";
  // Written as !(x >= 0) rather than x < 0 so that NaN, which fails every comparison, is refused
  // as well.
  if (!positive(s.agentHeight) || !(s.agentRadius >= 0) || !(s.agentMaxClimb >= 0))
    return "agent height must be positive, radius and climb not negative";
  if (!(s.agentMaxSlope > 0 && s.agentMaxSlope < 90)) return "agent max slope must lie in (0, 90) degrees";
  if (s.tileSize < 16 || s.tileSize > 1024) return "tile size must be 16..1024 cells";
  if (s.vertsPerPoly < 3 || s.vertsPerPoly > DT_VERTS_PER_POLYGON) return "vertsPerPoly must be 3..6";
  return {};
}

std::string BuildTiles(const NavBuildInput& in, BuiltMesh& out) {
  const NavBuildSettings& s = in.settings;
  Grid g;
  rcCalcBounds(&in.vertices[0].x, int(in.vertices.size()), g.bmin, g.bmax);
  g.bmax[1] += s.agentHeight;  // room above the highest floor
  int gw = 0, gh = 0;
  rcCalcGridSize(g.bmin, g.bmax, s.cellSize, &gw, &gh);
  // Rounded up so a partly filled last tile is kept: 300 cells at 128 per tile give 3.
  g.tilesX = std::max(1, (gw + s.tileSize - 1) / s.tileSize);
  g.tilesZ = std::max(1, (gh + s.tileSize - 1) / s.tileSize);
  g.tileWorld = s.tileSize * s.cellSize;
  // The radius in cells, so erosion at the outer rim does not reach the tile, plus 3 cells of
  // padding. Defaults give 1 + 3 = 4 cells, or 2 m.
  g.borderCells = int(std::ceil(s.agentRadius / s.cellSize)) + 3;
  g.borderWorld = g.borderCells * s.cellSize;

  // 32-bit polygon references: salt needs at least 10 of the 32 bits.
  const int tileBits = Log2Ceil(unsigned(g.tilesX * g.tilesZ));
  if (tileBits > 14)
    return "world of " + std::to_string(g.tilesX) + " x " + std::to_string(g.tilesZ) +
           " tiles is too large for 32-bit polygon references; raise tileSize or cellSize";
  const int polyBits = 22 - tileBits;

  const auto buckets = BucketTriangles(in, g);
  const int count = g.tilesX * g.tilesZ;
  // Sized before the threads start, so each worker writes only to its own tile's slots and needs
  // no lock.
  std::vector<TileBlob> tiles(count);
  std::vector<std::string> errors(count);
  std::atomic<int> next{0};
  auto work = [&] {
    // The atomic counter hands each tile to exactly one worker, and a slow tile does not hold up
    // the others. The return value is dropped because the error string carries the failure.
    for (int i = next++; i < count; i = next++)
      BuildTile(in, g, i % g.tilesX, i / g.tilesX, buckets[i], tiles[i], errors[i]);
  };
  const int threads = std::clamp(s.buildThreads, 1, std::max(1, count));
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread works too: two threads means one extra.
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();

  // Read only after the joins. Scanning in tile order reports the lowest failing tile, whichever
  // thread finished first.
  for (int i = 0; i < count; ++i)
    if (!errors[i].empty())
      return "tile " + std::to_string(i % g.tilesX) + "," + std::to_string(i / g.tilesX) + ": " + errors[i];

  out = {};
  // Must be the origin the tiles were cut from, since Detour finds a tile from a position by this
  // origin and the tile size.
  rcVcopy(out.params.orig, g.bmin);
  out.params.tileWidth = g.tileWorld;
  out.params.tileHeight = g.tileWorld;
  out.params.maxTiles = 1 << tileBits;
  out.params.maxPolys = 1 << polyBits;
  for (auto& t : tiles) {
    if (t.data.empty()) continue;
    // Detour puts its header at the start of the tile data, so the count is read from there.
    out.polygons += reinterpret_cast<const dtMeshHeader*>(t.data.data())->polyCount;
    out.tiles.push_back(std::move(t));
  }
  if (out.tiles.empty()) return "no walkable area (check slopes, agent size and the triangles' winding)";
  return {};
}

// Returns a mesh the caller must free with dtFreeNavMesh, or null with `error` set; nothing half
// built gets out.
dtNavMesh* CreateMesh(const BuiltMesh& built, std::string& error) {
  dtNavMesh* mesh = dtAllocNavMesh();
  if (!mesh || dtStatusFailed(mesh->init(&built.params))) {
    dtFreeNavMesh(mesh);
    error = "Detour mesh init failed";
    return nullptr;
  }
  for (const TileBlob& t : built.tiles) {
    // DT_TILE_FREE_DATA makes the mesh release each tile with dtFree, so the bytes are copied into
    // Detour's allocator and `built` stays intact.
    auto* data = static_cast<unsigned char*>(dtAlloc(int(t.data.size()), DT_ALLOC_PERM));
    if (!data) {
      dtFreeNavMesh(mesh);
      error = "out of memory for tile data";
      return nullptr;
    }
    std::memcpy(data, t.data.data(), t.data.size());
    if (dtStatusFailed(mesh->addTile(data, int(t.data.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
      // The mesh takes ownership only when addTile succeeds; a refused buffer is still ours, while
      // tiles added earlier go with the mesh.
      dtFree(data);
      dtFreeNavMesh(mesh);
      error = "tile " + std::to_string(t.x) + "," + std::to_string(t.y) + " was refused by Detour";
      return nullptr;
    }
  }
  return mesh;
}

}  // namespace yishou::navdetail
