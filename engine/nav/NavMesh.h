// The navigation mesh: a tiled Recast build over generic triangles and
// obstacles, cached on disk under a hash of its inputs, and the Detour queries
// the game asks of it (nearest point, path). One mesh is live at a time; the
// crowd in NavSystem and every NavMeshAgent stand on it.
//
// Build errors (empty input, NaN vertices, no walkable area, a world too big
// for 32-bit polygon references) return a result with ok == false and log an
// error; the game keeps running with no mesh, and agents report
// isOnNavMesh() == false.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace yishou {

// Cell sizes in metres, slope in degrees. Defaults suit a large outdoor world.
struct NavBuildSettings {
  enum class Partition : uint8_t { Watershed, Monotone, Layers };
  float cellSize = 0.5f;
  float cellHeight = 0.2f;
  float agentRadius = 0.5f;
  float agentHeight = 2.0f;
  float agentMaxClimb = 0.6f;
  float agentMaxSlope = 45.0f;
  int tileSize = 128;                // cells per tile side
  float regionMinSize = 8;           // cells (side of the square area)
  float regionMergeSize = 20;        // cells
  float edgeMaxLen = 12;             // metres
  float edgeMaxError = 1.3f;         // cells
  int vertsPerPoly = 6;
  float detailSampleDist = 6;        // cells; below 0.9 turns the detail mesh off
  float detailSampleMaxError = 1;    // cell heights
  Partition partition = Partition::Watershed;
  int buildThreads = 2;              // not part of the cache key
};

// A blocker carved out of the walkable area (plus the agent radius).
// `position` is the centre of the obstacle's base; it covers `height` metres up.
struct NavObstacle {
  enum class Shape : uint8_t { Cylinder, Box };
  Shape shape = Shape::Cylinder;
  glm::vec3 position{0};
  float radius = 0.5f;          // cylinder
  glm::vec2 halfExtents{0.5f};  // box, along its local x and z
  float yawDegrees = 0;         // box, about +Y
  float height = 2;

  static NavObstacle Cylinder(glm::vec3 base, float radius, float height);
  static NavObstacle Box(glm::vec3 base, glm::vec2 halfExtents, float height, float yawDegrees = 0);
};

struct NavBuildInput {
  std::vector<glm::vec3> vertices;
  std::vector<uint32_t> indices;  // triangles, three per face
  std::vector<NavObstacle> obstacles;
  NavBuildSettings settings;
};

struct NavBuildResult {
  bool ok = false;
  std::string error;          // why it failed, for the log and the caller
  bool fromCache = false;
  int tiles = 0;              // tiles holding polygons
  int polygons = 0;
  double seconds = 0;         // wall time of the whole call
  std::filesystem::path cacheFile;
  explicit operator bool() const { return ok; }
};

struct NavHit {
  glm::vec3 position{0};
  float distance = 0;
};

struct NavPath {
  enum class Status : uint8_t { Invalid, Partial, Complete };
  Status status = Status::Invalid;
  std::vector<glm::vec3> corners;  // from the start to the end, on the mesh
  float Length() const;
};

struct NavMesh {
  // Builds (or loads from `cacheDir`, when given) and makes it the live mesh.
  // On failure the previous mesh is dropped too: the world it served is gone.
  static NavBuildResult Build(const NavBuildInput& input, const std::filesystem::path& cacheDir = {});
  // Drops the mesh and the crowd; enabled agents stay registered, off the mesh.
  static void Clear();
  static bool IsBuilt();
  static int PolygonCount();

  // The nearest point of the mesh within `maxDistance` metres of `point`.
  static std::optional<NavHit> SamplePosition(const glm::vec3& point, float maxDistance);
  // A straight-line path over the mesh; both ends are snapped to the mesh
  // within a few metres. Partial when the end cannot be reached.
  static NavPath CalculatePath(const glm::vec3& from, const glm::vec3& to);

  // Cache key of an input (format version included); exposed for tools and tests.
  static uint64_t InputHash(const NavBuildInput& input);
  static constexpr uint32_t kFormatVersion = 1;
};

}  // namespace yishou
