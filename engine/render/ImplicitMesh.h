// Organic shapes for the procedural creatures: a part is a few soft
// primitives (ellipsoids, tapered capsules) melted together by a smooth
// minimum, turned into a closed, indexed mesh at build time by surface nets
// on a regular grid. Normals come from the field's gradient, so the skin is
// smooth across the joins; each vertex takes the colour of the primitives
// it lies nearest, blended where they melt into each other.
#pragma once
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Mesh.h"

namespace yishou {

struct SoftShape {
  enum class Kind { Ellipsoid, Capsule };
  Kind kind = Kind::Ellipsoid;
  glm::vec3 a{0}, b{0};      // ellipsoid: centre a; capsule: from a to b
  glm::vec3 radii{0.5f};     // ellipsoid radii along its axes
  glm::mat3 axes{1};         // ellipsoid orientation (columns: its x, y, z in part space)
  float r0 = 0.1f, r1 = 0.1f;  // capsule radii at a and b
  glm::vec4 color{1};
  int role = 0;              // free for the caller's colouring (skin, belly, horn ...)

  static SoftShape Ellipsoid(glm::vec3 centre, glm::vec3 radii, glm::vec4 color, int role = 0);
  static SoftShape Capsule(glm::vec3 a, glm::vec3 b, float r0, float r1, glm::vec4 color, int role = 0);
  float Distance(glm::vec3 p) const;  // signed, roughly metres (exact for capsules)
  Bounds Extent() const;
};

struct SoftBody {
  std::vector<SoftShape> shapes;
  float blend = 0.06f;  // metres over which two shapes melt together
  // Signed distance of the melted surface (negative inside).
  float Distance(glm::vec3 p) const;
};

// Colours a vertex from its position, normal, the melted primitive colour
// and the role of the nearest primitive.
using SkinFn = std::function<glm::vec4(glm::vec3 p, glm::vec3 n, glm::vec4 base, int role)>;

// Surface nets over cubes of `cell` metres (at most `maxCells` along any
// axis: larger bodies get coarser cells). Empty mesh for an empty body.
MeshPtr MeshSoftBody(const SoftBody& body, float cell, const SkinFn& skin = {}, int maxCells = 64);

}  // namespace yishou
