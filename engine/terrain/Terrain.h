// The ground of the world: height fields built from a JSON recipe (hills,
// noise, coasts, flattened named areas), the separate realm arenas, and the
// static obstacles (rocks, trees) scattered over them. Physics, navigation and
// rendering all read the same surface from here, so that a body lands where
// an agent walks and where the ground is drawn.
//
// Coordinates: metres, +X east, +Z north, +Y up. The main world's recipe
// gives its size and, optionally, its min corner ("origin"); by default it is
// centred at the origin (600 × 600 → x, z in [-300, 300]). Arenas are extra
// height fields placed apart from it by their world "center"; everything
// inside an arena's recipe (layers, areas, obstacles) is relative to that
// centre.
//
// Surface: each cell is split into two triangles along the diagonal from
// (x+1, z) to (x, z+1), the split Bullet's btHeightfieldTerrainShape uses, and
// HeightAt interpolates on those triangles; at the samples it equals the
// samples, and between them it never differs from the collision surface.
//
// Bad recipes never crash: Terrain::Load returns an error naming the file,
// the entry and the field, and how to fix it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yishou {

// A named region of ground: a circle or an axis-aligned rectangle, optionally
// flattened towards `height` (blended over `blend` metres outside its edge).
struct TerrainArea {
  std::string name;
  bool circle = true;
  glm::vec2 center{0};    // world x, z
  float radius = 0;       // circle; for a rectangle, half its diagonal
  glm::vec2 halfSize{0};  // rectangle
  std::optional<float> height;
  float blend = 10;
  std::optional<glm::vec3> color;  // ground colour of the region (0..1 RGB)

  bool Contains(glm::vec2 p) const;
  float DistanceOutside(glm::vec2 p) const;  // 0 inside, metres to the edge outside
};

// A static obstacle standing on the ground: `position` is its foot.
struct TerrainObstacle {
  glm::vec3 position{0};
  float radius = 1;
  float height = 1;
  std::string kind;   // "rock", "tree", ... (free text from the recipe)
  std::string field;  // the height field it stands on
};

class HeightField {
 public:
  const std::string& name() const { return name_; }
  glm::vec2 origin() const { return origin_; }  // min corner (x, z)
  glm::vec2 size() const { return size_; }
  glm::vec2 center() const { return origin_ + size_ * 0.5f; }
  float cellSize() const { return cell_; }
  int samplesX() const { return nx_; }
  int samplesZ() const { return nz_; }
  float waterLevel() const { return waterLevel_; }
  float minHeight() const { return minH_; }
  float maxHeight() const { return maxH_; }
  // Row-major by z: heights()[j * samplesX() + i] is at origin + (i, j) * cellSize.
  const std::vector<float>& heights() const { return h_; }
  float Sample(int i, int j) const;  // clamped to the grid

  bool Contains(float x, float z) const;
  float HeightAt(float x, float z) const;  // clamped to the field's edge
  glm::vec3 NormalAt(float x, float z) const;
  // Steepness in degrees of the collision triangle under the point: what a
  // beast's feet meet, where NormalAt smooths over a few metres.
  float SlopeAt(float x, float z) const;
  bool IsWater(float x, float z) const { return HeightAt(x, z) < waterLevel_; }
  const std::vector<TerrainArea>& areas() const { return areas_; }
  const TerrainArea* AreaAt(float x, float z) const;  // first listed area containing it
  glm::vec3 ColorAt(float x, float z) const;
  glm::vec3 groundColor() const { return ground_; }
  glm::vec3 shoreColor() const { return shore_; }

 private:
  friend class TerrainBuilder;
  std::string name_;
  glm::vec2 origin_{0}, size_{0};
  float cell_ = 1;
  int nx_ = 0, nz_ = 0;
  float waterLevel_ = 0;
  float minH_ = 0, maxH_ = 0;
  std::vector<float> h_;
  std::vector<TerrainArea> areas_;
  glm::vec3 ground_{0.35f, 0.55f, 0.25f};
  glm::vec3 shore_{0.76f, 0.70f, 0.50f};
};

// Vertices in world space with per-vertex normals and region colours;
// indices are triangles wound so that (v1 - v0) x (v2 - v0) points up (+Y).
struct TerrainMesh {
  std::vector<glm::vec3> positions, normals, colors;
  std::vector<uint32_t> indices;
};

// How well a beast can stand round a point (Terrain::FootingAt).
struct TerrainFooting {
  float share = 0;      // of the ground sampled within the radius, the part a beast can stand on
  std::string problem;  // what is wrong with the bad spot nearest the centre ("" when none)
};

struct TerrainError {
  std::string file, entry, field, problem;
  std::string message() const;  // "file: entry: field: problem"
};

class Terrain;
struct TerrainLoadResult {
  std::shared_ptr<const Terrain> terrain;
  std::optional<TerrainError> error;
  explicit operator bool() const { return terrain != nullptr; }
};

class Terrain {
 public:
  // Never throws: a missing file, malformed JSON or an out-of-range value
  // comes back as `error`.
  static TerrainLoadResult Load(const std::filesystem::path& file);
  static TerrainLoadResult FromJson(const nlohmann::json& recipe, const std::string& fileLabel = "<recipe>");

  // [0] is the main world ("main"), then the arenas in recipe order.
  const std::vector<std::shared_ptr<const HeightField>>& fields() const { return fields_; }
  const HeightField& main() const { return *fields_.front(); }
  const HeightField* Field(std::string_view name) const;
  const HeightField* FieldAt(float x, float z) const;

  // Outside every field the ground is `voidHeight` (no ground, no water).
  float HeightAt(float x, float z) const;
  glm::vec3 NormalAt(float x, float z) const;
  bool IsWater(float x, float z) const;
  // The area containing the point; else the field's name ("main", "desert"...); "" outside all.
  std::string_view AreaAt(float x, float z) const;
  const TerrainArea* FindArea(std::string_view name) const;  // over every field
  glm::vec3 ColorAt(float x, float z) const;
  const std::vector<TerrainObstacle>& Obstacles() const { return obstacles_; }
  // Ground within `radius` of a point, sampled about every metre (the centre
  // always): on a field, above water, no steeper than `maxSlopeDegrees` and
  // clear of every obstacle's foot.
  TerrainFooting FootingAt(glm::vec2 xz, float radius, float maxSlopeDegrees) const;

  // Triangles of one field (or all when null), every `stride` samples.
  TerrainMesh BuildMesh(const HeightField* only = nullptr, int stride = 1) const;
  // Hash of the recipe's content and the generator's version (for nav caches).
  uint64_t contentHash() const { return hash_; }
  std::string contentHashHex() const;

  static constexpr float voidHeight = -100.0f;

 private:
  friend class TerrainBuilder;
  std::vector<std::shared_ptr<const HeightField>> fields_;
  std::vector<TerrainObstacle> obstacles_;
  uint64_t hash_ = 0;
};

}  // namespace yishou
