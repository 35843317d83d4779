// NavMesh: build-or-load, going live, and the main-thread queries.
#include "engine/nav/NavMesh.h"

#include <chrono>

#include "engine/core/Log.h"
#include "engine/nav/NavInternal.h"

namespace yishou {

using namespace navdetail;

namespace navdetail {
State& S() {
  static State s;
  return s;
}
}  // namespace navdetail

namespace {

// Size of the query's node pool, which limits how far one path search can spread before it settles
// for a partial result.
constexpr int kQueryNodes = 4096;
// Caps both the polygons of a path and its corners in CalculatePath.
constexpr int kMaxPathPolys = 1024;

// Tears down in reverse order of dependence: the crowd and the query both work on the mesh, so it
// is freed last. Detour's free functions accept null, and clearing the pointers makes IsBuilt and
// Nearest report that there is no mesh.
void DropMesh() {
  auto& s = S();
  DestroyCrowd();
  dtFreeNavMeshQuery(s.query);
  dtFreeNavMesh(s.mesh);
  s.query = nullptr;
  s.mesh = nullptr;
  s.polygons = 0;
}

// Creates the new mesh and query completely before dropping the live ones, so a failure here
// leaves the current state untouched. On success the state owns both, and the crowd is recreated
// last, once they are in place.
bool GoLive(const BuiltMesh& built, std::string& error) {
  dtNavMesh* mesh = CreateMesh(built, error);
  if (!mesh) return false;
  dtNavMeshQuery* query = dtAllocNavMeshQuery();
  if (!query || dtStatusFailed(query->init(mesh, kQueryNodes))) {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
    error = "Detour query init failed";
    return false;
  }
  DropMesh();
  auto& s = S();
  s.mesh = mesh;
  s.query = query;
  s.polygons = built.polygons;
  RecreateCrowd();
  return true;
}

// Hashes the raw bytes of the value, so it suits only types without padding.
template <class T> uint64_t HashValue(const T& v, uint64_t seed) { return Hash64(&v, sizeof v, seed); }

// Nearest polygon to p in a box; 0 when none.
dtPolyRef Nearest(const glm::vec3& p, const glm::vec3& halfExtents, glm::vec3& onMesh) {
  auto& s = S();
  if (!s.query) return 0;
  dtPolyRef ref = 0;
  float pt[3];
  // Detour reports success with a zero ref when the box holds no polygon, so both are checked.
  // `onMesh` is written only when a polygon is found.
  if (dtStatusFailed(s.query->findNearestPoly(V(p), V(halfExtents), &s.filter, &ref, pt)) || !ref) return 0;
  onMesh = G(pt);
  return ref;
}

}  // namespace

NavObstacle NavObstacle::Cylinder(glm::vec3 base, float r, float h) {
  NavObstacle o;
  o.shape = Shape::Cylinder;
  o.position = base;
  o.radius = r;
  o.height = h;
  return o;
}

NavObstacle NavObstacle::Box(glm::vec3 base, glm::vec2 half, float h, float yaw) {
  NavObstacle o;
  o.shape = Shape::Box;
  o.position = base;
  o.halfExtents = half;
  o.height = h;
  o.yawDegrees = yaw;
  return o;
}

// Sums the straight legs between corners: (0,0,0), (3,0,0), (3,0,4) gives 3 + 4 = 7. An empty path
// or a single corner gives 0.
float NavPath::Length() const {
  float d = 0;
  for (size_t i = 1; i < corners.size(); ++i) d += glm::distance(corners[i - 1], corners[i]);
  return d;
}

// Each hash seeds the next, so the result depends on the order of the fields as well as their
// values. A new setting that affects the tiles must be added here, or an old cache would still
// match. buildThreads is not part of the key, so a cache is found again under another thread
// count.
uint64_t NavMesh::InputHash(const NavBuildInput& in) {
  uint64_t h = HashValue(kFormatVersion, 0x59534e4156ull);
  h = Hash64(in.vertices.data(), in.vertices.size() * sizeof(glm::vec3), h);
  h = Hash64(in.indices.data(), in.indices.size() * sizeof(uint32_t), h);
  for (const NavObstacle& o : in.obstacles) {
    // Field by field: padding bytes are not part of the key.
    h = HashValue(uint8_t(o.shape), h);
    h = HashValue(o.position, h);
    h = HashValue(o.radius, h);
    h = HashValue(o.halfExtents, h);
    h = HashValue(o.yawDegrees, h);
    h = HashValue(o.height, h);
  }
  const NavBuildSettings& s = in.settings;
  for (float f : {s.cellSize, s.cellHeight, s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope,
                  s.regionMinSize, s.regionMergeSize, s.edgeMaxLen, s.edgeMaxError, s.detailSampleDist,
                  s.detailSampleMaxError})
    h = HashValue(f, h);
  h = HashValue(s.tileSize, h);
  h = HashValue(s.vertsPerPoly, h);
  h = HashValue(uint8_t(s.partition), h);
  // Tiles are stored in Detour's own format, so a change of its version must lead to another key.
  h = HashValue(uint32_t(DT_NAVMESH_VERSION), h);
  return h;
}

NavBuildResult NavMesh::Build(const NavBuildInput& input, const std::filesystem::path& cacheDir) {
  const auto t0 = std::chrono::steady_clock::now();
  NavBuildResult r;
  // Common exit of Build. A failure also drops any mesh that was live before, so callers never
  // keep walking on the old world's mesh after a failed build.
  auto finish = [&](bool ok) {
    r.ok = ok;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!ok) {
      DropMesh();
      Log::Error("NavMesh: cannot build the navigation mesh: {}; the world runs without one", r.error);
    }
    return r;
  };
  r.error = Validate(input);
  if (!r.error.empty()) return finish(false);

  const uint64_t key = InputHash(input);
  BuiltMesh built;
  if (!cacheDir.empty()) {
    r.cacheFile = CacheFile(cacheDir, key);
    std::string why;
    if (LoadCache(r.cacheFile, key, built, why)) {
      if (GoLive(built, r.error)) {
        r.fromCache = true;
        r.tiles = int(built.tiles.size());
        r.polygons = built.polygons;
        return finish(true);
      }
      // The cached tiles loaded but could not go live: the reason moves into `why` for the
      // warning, and the error is cleared because the rebuild may still succeed.
      why = r.error;
      r.error.clear();
    }
    // A missing file is normal on a first run and stays silent. The test compares text, so it must
    // match the reason LoadCache gives.
    if (why != "no cache file") Log::Warn("NavMesh: {} ({}); rebuilding", why, r.cacheFile.string());
  }

  r.error = BuildTiles(input, built);
  if (!r.error.empty()) return finish(false);
  if (!GoLive(built, r.error)) return finish(false);
  r.tiles = int(built.tiles.size());
  r.polygons = built.polygons;
  if (!cacheDir.empty()) {
    std::string why;
    // The mesh is already live, so a failed save costs only a rebuild next time and the result
    // stays ok. Saving after GoLive also keeps tiles Detour rejected out of the cache.
    if (!SaveCache(r.cacheFile, key, built, why)) Log::Warn("NavMesh: cache not saved: {}", why);
  }
  return finish(true);
}

void NavMesh::Clear() { DropMesh(); }
bool NavMesh::IsBuilt() { return S().mesh != nullptr; }
int NavMesh::PolygonCount() { return S().polygons; }

std::optional<NavHit> NavMesh::SamplePosition(const glm::vec3& point, float maxDistance) {
  // Written as !(maxDistance > 0) so that NaN is refused along with zero and negatives.
  if (!S().query || !(maxDistance > 0) || !std::isfinite(maxDistance) || !std::isfinite(point.x) ||
      !std::isfinite(point.y) || !std::isfinite(point.z))
    return std::nullopt;
  glm::vec3 onMesh;
  if (!Nearest(point, glm::vec3(maxDistance), onMesh)) return std::nullopt;
  const float d = glm::distance(point, onMesh);
  // The search box is a cube, whose corners reach beyond maxDistance. With a limit of 2, a hit
  // offset by (1.5, 0, 1.5) lies inside the box but 2.12 away, and is refused.
  if (d > maxDistance) return std::nullopt;
  return NavHit{onMesh, d};
}

// Snaps both ends to the mesh, finds the chain of polygons between them, then pulls it straight
// into corners. If either end has no polygon nearby or a query fails, the path comes back without
// corners.
NavPath NavMesh::CalculatePath(const glm::vec3& from, const glm::vec3& to) {
  NavPath path;
  auto& s = S();
  glm::vec3 a, b;
  const glm::vec3 ext = s.crowdSettings.destinationHalfExtents;
  const dtPolyRef ra = Nearest(from, ext, a), rb = Nearest(to, ext, b);
  if (!ra || !rb) return path;
  std::vector<dtPolyRef> polys(kMaxPathPolys);
  int n = 0;
  const dtStatus st = s.query->findPath(ra, rb, V(a), V(b), &s.filter, polys.data(), &n, kMaxPathPolys);
  if (dtStatusFailed(st) || n == 0) return path;
  glm::vec3 end = b;
  // A partial path ends on its last polygon, at the point nearest the goal.
  if (polys[n - 1] != rb) s.query->closestPointOnPoly(polys[n - 1], V(b), &end.x, nullptr);
  std::vector<float> pts(kMaxPathPolys * 3);
  int m = 0;
  if (dtStatusFailed(s.query->findStraightPath(V(a), V(end), polys.data(), n, pts.data(), nullptr, nullptr, &m,
                                               kMaxPathPolys)))
    return path;
  for (int i = 0; i < m; ++i) path.corners.push_back(G(&pts[i * 3]));
  // Complete needs both the goal's polygon at the end of the chain and no partial flag from
  // findPath; `st` is the status of that search, not of the straightening.
  path.status = polys[n - 1] == rb && !dtStatusDetail(st, DT_PARTIAL_RESULT) ? NavPath::Status::Complete
                                                                             : NavPath::Status::Partial;
  return path;
}

}  // namespace yishou
