// Triangle meshes in CPU memory (positions, normals, colours, uvs, indices)
// and the small primitive builders the procedural models and the world are
// made of. The GL back end uploads a mesh once per `version`; meshes are
// shared (MeshPtr) so a hundred copies of one beast cost one upload.
#pragma once
#include "engine/core/Bounds.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace yishou {

struct Mesh {
  std::string name;
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;   // one per position (or empty: recomputed flat)
  std::vector<glm::vec4> colors;    // one per position (or empty: white)
  std::vector<glm::vec2> uvs;       // one per position (or empty)
  std::vector<uint32_t> indices;    // triangles
  Bounds bounds;
  uint64_t version = 1;             // bump after editing (Touch)
  uint64_t id = NextId();

  size_t triangleCount() const { return indices.size() / 3; }
  void RecalculateBounds();
  void RecalculateNormals();  // area-weighted, shared vertices stay smooth
  // Fills missing normals/colours/uvs, recomputes bounds and bumps the version.
  void Finish();
  void Touch() { ++version; }
  // Appends `other` transformed by `m`, tinting its vertex colours by `tint`.
  void Append(const Mesh& other, const glm::mat4& m = glm::mat4(1), glm::vec4 tint = glm::vec4(1));
  static uint64_t NextId() { static uint64_t n = 0; return ++n; }
};
using MeshPtr = std::shared_ptr<Mesh>;

// Low-poly primitives, centred on the origin unless noted. Faceted where it
// reads better (boxes), smooth where it is cheaper (spheres).
namespace Meshes {
MeshPtr Box(glm::vec3 size, glm::vec4 color = glm::vec4(1));
MeshPtr Sphere(float radius, int segments = 8, int rings = 6, glm::vec4 color = glm::vec4(1));
// Along +Y from y = 0 to y = height; radiusTop 0 makes a cone.
MeshPtr Cylinder(float radiusBottom, float radiusTop, float height, int segments = 6,
                 glm::vec4 color = glm::vec4(1));
// XZ plane at y = 0, `cells` quads a side (for waves), uv 0..1.
MeshPtr Plane(glm::vec2 size, int cellsX = 1, int cellsZ = 1, glm::vec4 color = glm::vec4(1));
// Flat disc in XZ, facing +Y.
MeshPtr Disc(float radius, int segments = 24, glm::vec4 color = glm::vec4(1));
// A height field of cellsX × cellsZ quads of `cellSize` starting at `origin`
// (x, z); vertex colours from `color(x, y, z)` (ground coloured by region).
MeshPtr HeightField(int cellsX, int cellsZ, float cellSize, glm::vec2 origin,
                    const std::function<float(float x, float z)>& height,
                    const std::function<glm::vec4(float x, float y, float z)>& color);
}  // namespace Meshes

}  // namespace yishou
