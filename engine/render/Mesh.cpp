// Mesh helpers and the primitive builders.
#include "engine/render/Mesh.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

namespace yishou {

// Builds triangle meshes on the CPU. The primitive builders push vertices and clockwise triangles
// into a new Mesh, then Finish fills in absent attributes, measures the bounds and bumps the
// version that tells the renderer to upload again. The per-vertex arrays run in parallel: entry i
// of each describes the same vertex, so they must end up equally long. Plane is a HeightField
// rescaled afterwards, and Append merges one mesh into another by offsetting its indices.
void Mesh::RecalculateBounds() {
  if (positions.empty()) { bounds = {}; return; }
  bounds.min = bounds.max = positions[0];
  for (auto& p : positions) bounds.Encapsulate(p);
}

void Mesh::RecalculateNormals() {
  normals.assign(positions.size(), glm::vec3(0));
  // The bound i + 2 ignores a trailing incomplete triangle.
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    // Clockwise front faces in our left-handed space: (b - a) x (c - a) points out.
    glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    // The cross product is left unnormalised: its length is twice the triangle's area, which is
    // what weights large faces more at shared vertices.
    normals[a] += n; normals[b] += n; normals[c] += n;
  }
  for (auto& n : normals) {
    float l = glm::length(n);
    // Unused vertices and those touching only degenerate triangles have no direction to normalise;
    // they point up instead of dividing by zero.
    n = l > 1e-12f ? n / l : glm::vec3(0, 1, 0);
  }
}

void Mesh::Finish() {
  // Only the count is checked, so normals of the right length are kept even if positions moved.
  // When they are absent, the indices must already be complete, since the normals are derived from
  // them.
  if (normals.size() != positions.size()) RecalculateNormals();
  if (colors.size() != positions.size()) colors.assign(positions.size(), glm::vec4(1));
  if (uvs.size() != positions.size()) uvs.assign(positions.size(), glm::vec2(0));
  RecalculateBounds();
  Touch();
}

void Mesh::Append(const Mesh& o, const glm::mat4& m, glm::vec4 tint) {
  // Taken before any push, because it is the offset for the new indices: with 24 vertices present,
  // index 2 of the other mesh becomes 26.
  uint32_t base = uint32_t(positions.size());
  // The inverse transpose keeps normals perpendicular under uneven scale: stretching x by 2
  // multiplies a normal's x by 0.5 before normalising. It needs an invertible matrix.
  glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
  for (size_t i = 0; i < o.positions.size(); ++i) {
    positions.push_back(glm::vec3(m * glm::vec4(o.positions[i], 1)));
    normals.push_back(i < o.normals.size() ? glm::normalize(nm * o.normals[i]) : glm::vec3(0, 1, 0));
    colors.push_back((i < o.colors.size() ? o.colors[i] : glm::vec4(1)) * tint);
    uvs.push_back(i < o.uvs.size() ? o.uvs[i] : glm::vec2(0));
  }
  for (uint32_t idx : o.indices) indices.push_back(base + idx);
  RecalculateBounds();
  Touch();
}

namespace Meshes {

static MeshPtr Make(std::string name) {
  auto m = std::make_shared<Mesh>();
  m->name = std::move(name);
  return m;
}

MeshPtr Box(glm::vec3 size, glm::vec4 color) {
  auto m = Make("Box");
  glm::vec3 h = size * 0.5f;
  // Each face: normal and two axes spanning it, u × v = -n, so (c0, c2, c1) winds
  // clockwise seen from outside (front faces are clockwise in our left-handed frame).
  const glm::vec3 faces[6][3] = {
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
  // Corners are not shared between faces, giving 24 vertices, so that each face keeps its own flat
  // normal.
  for (auto& f : faces) {
    uint32_t base = uint32_t(m->positions.size());
    glm::vec3 n = f[0], u = f[1], v = f[2];
    const float cs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (auto& c : cs) {
      // Works on a cube from -1 to 1, then scales by the half size. For size (2, 4, 6) the first
      // +X corner is (1, -1, -1) * (1, 2, 3) = (1, -2, -3).
      m->positions.push_back((n + u * c[0] + v * c[1]) * h);
      m->normals.push_back(n);
      m->uvs.push_back({(c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f});
    }
    // Clockwise seen from outside (left-handed, +Z forward).
    m->indices.insert(m->indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
  }
  m->colors.assign(m->positions.size(), color);
  m->Finish();
  return m;
}

MeshPtr Sphere(float radius, int segments, int rings, glm::vec4 color) {
  auto m = Make("Sphere");
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  for (int r = 0; r <= rings; ++r) {
    float phi = glm::pi<float>() * float(r) / float(rings);
    // Runs one step past the last segment: the closing column repeats the first position but needs
    // u = 1 instead of 0.
    for (int s = 0; s <= segments; ++s) {
      float th = glm::two_pi<float>() * float(s) / float(segments);
      glm::vec3 n{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
      m->positions.push_back(n * radius);
      m->normals.push_back(n);
      m->uvs.push_back({float(s) / segments, float(r) / rings});
    }
  }
  // Each ring holds segments + 1 vertices, so with 8 segments ring 2 starts at index 18.
  auto at = [&](int r, int s) { return uint32_t(r * (segments + 1) + s); };
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      uint32_t a = at(r, s), b = at(r, s + 1), c = at(r + 1, s + 1), d = at(r + 1, s);
      // At the poles a whole ring collapses to one point, so the triangle with two corners there
      // is left out. With 8 segments and 6 rings that leaves 8 * (2 * 6 - 2) = 80 triangles.
      if (r != 0) m->indices.insert(m->indices.end(), {a, b, d});
      if (r != rings - 1) m->indices.insert(m->indices.end(), {b, c, d});
    }
  m->colors.assign(m->positions.size(), color);
  m->Finish();
  return m;
}

MeshPtr Cylinder(float r0, float r1, float height, int segments, glm::vec4 color) {
  auto m = Make(r1 <= 0 ? "Cone" : "Cylinder");
  segments = std::max(segments, 3);
  // Tilts the side normals to stay perpendicular to the slant. With radii 1 and 0 and height 2 the
  // slope is 0.5, and (1, 0.5) is at right angles to the side's direction (-1, 2). The floor on
  // height avoids dividing by zero.
  float slope = (r0 - r1) / std::max(height, 1e-6f);
  for (int s = 0; s <= segments; ++s) {
    float th = glm::two_pi<float>() * float(s) / float(segments);
    glm::vec3 dir{std::cos(th), 0, std::sin(th)};
    glm::vec3 n = glm::normalize(glm::vec3(dir.x, slope, dir.z));
    m->positions.push_back(dir * r0);
    m->positions.push_back(dir * r1 + glm::vec3(0, height, 0));
    m->normals.push_back(n);
    m->normals.push_back(n);
    m->uvs.push_back({float(s) / segments, 0});
    m->uvs.push_back({float(s) / segments, 1});
  }
  for (int s = 0; s < segments; ++s) {
    // Vertices alternate bottom and top, so a and b are this column's pair, d and c the next
    // one's.
    uint32_t a = 2 * s, b = a + 1, c = a + 3, d = a + 2;
    m->indices.insert(m->indices.end(), {a, b, c, a, c, d});
  }
  // Caps (flat normals).
  auto cap = [&](float y, float r, bool top) {
    // A cone's tip has no area to close.
    if (r <= 0) return;
    // Caps get their own vertices, since the rim of the side already carries slanted normals.
    uint32_t centre = uint32_t(m->positions.size());
    glm::vec3 n(0, top ? 1 : -1, 0);
    m->positions.push_back({0, y, 0});
    m->normals.push_back(n);
    m->uvs.push_back({0.5f, 0.5f});
    for (int s = 0; s <= segments; ++s) {
      float th = glm::two_pi<float>() * float(s) / float(segments);
      m->positions.push_back({std::cos(th) * r, y, std::sin(th) * r});
      m->normals.push_back(n);
      m->uvs.push_back({0.5f + 0.5f * std::cos(th), 0.5f + 0.5f * std::sin(th)});
    }
    for (int s = 0; s < segments; ++s) {
      uint32_t a = centre + 1 + s, b = a + 1;
      // The two caps face opposite ways, so their winding is mirrored.
      if (top) m->indices.insert(m->indices.end(), {centre, b, a});
      else m->indices.insert(m->indices.end(), {centre, a, b});
    }
  };
  cap(0, r0, false);
  cap(height, r1, true);
  m->colors.assign(m->positions.size(), color);
  m->Finish();
  return m;
}

MeshPtr Plane(glm::vec2 size, int cx, int cz, glm::vec4 color) {
  cx = std::max(cx, 1);
  cz = std::max(cz, 1);
  // The grid is built with unit cells centred on the origin, then stretched: 4 cells over a width
  // of 10 span -2 to 2 and scale by 2.5 to reach -5 to 5.
  auto m = HeightField(cx, cz, 1.0f, {-cx * 0.5f, -cz * 0.5f}, [](float, float) { return 0.0f; },
                       [&](float, float, float) { return color; });
  for (auto& p : m->positions) { p.x *= size.x / cx; p.z *= size.y / cz; }
  m->name = "Plane";
  // Finish measured the bounds before the stretch. The normals need no such update, as a flat grid
  // still points up.
  m->RecalculateBounds();
  return m;
}

MeshPtr Disc(float radius, int segments, glm::vec4 color) {
  auto m = Make("Disc");
  m->positions.push_back({0, 0, 0});
  m->uvs.push_back({0.5f, 0.5f});
  for (int s = 0; s <= segments; ++s) {
    float th = glm::two_pi<float>() * float(s) / float(segments);
    m->positions.push_back({std::cos(th) * radius, 0, std::sin(th) * radius});
    m->uvs.push_back({0.5f + 0.5f * std::cos(th), 0.5f + 0.5f * std::sin(th)});
  }
  // Vertex 0 is the centre, so the rim starts at 1. With 24 segments the last triangle is 0, 25,
  // 24, and vertex 25 lies where vertex 1 does.
  for (int s = 0; s < segments; ++s) m->indices.insert(m->indices.end(), {0u, uint32_t(s + 2), uint32_t(s + 1)});
  m->normals.assign(m->positions.size(), glm::vec3(0, 1, 0));
  m->colors.assign(m->positions.size(), color);
  m->Finish();
  return m;
}

MeshPtr HeightField(int cellsX, int cellsZ, float cell, glm::vec2 origin,
                    const std::function<float(float, float)>& height,
                    const std::function<glm::vec4(float, float, float)>& color) {
  auto m = Make("HeightField");
  cellsX = std::max(cellsX, 1);
  cellsZ = std::max(cellsZ, 1);
  for (int z = 0; z <= cellsZ; ++z)
    for (int x = 0; x <= cellsX; ++x) {
      float wx = origin.x + x * cell, wz = origin.y + z * cell;
      // Called once per grid vertex, not per cell, so neighbouring cells share their edge heights
      // and leave no cracks.
      float y = height(wx, wz);
      m->positions.push_back({wx, y, wz});
      m->colors.push_back(color(wx, y, wz));
      m->uvs.push_back({float(x) / cellsX, float(z) / cellsZ});
    }
  // Rows run along x with cellsX + 1 vertices: for 4 cells, (1, 2) is 2 * 5 + 1 = 11.
  auto at = [&](int x, int z) { return uint32_t(z * (cellsX + 1) + x); };
  for (int z = 0; z < cellsZ; ++z)
    for (int x = 0; x < cellsX; ++x) {
      uint32_t a = at(x, z), b = at(x + 1, z), c = at(x + 1, z + 1), d = at(x, z + 1);
      // Seen from above (+Y) in a left-handed frame these run clockwise.
      m->indices.insert(m->indices.end(), {a, d, c, a, c, b});
    }
  // No normals were pushed, so Finish derives smooth ones from the triangles above.
  m->Finish();
  return m;
}

}  // namespace Meshes
}  // namespace yishou
