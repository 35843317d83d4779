// Surface nets: one vertex per grid cube the surface passes through (the
// mean of the crossings on its edges), one quad per grid edge the surface
// crosses, joining the four cubes around that edge. Closed as long as the
// grid keeps a layer of outside corners all round, which the margin gives.
#include "engine/render/ImplicitMesh.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace yishou {

SoftShape SoftShape::Ellipsoid(glm::vec3 centre, glm::vec3 radii, glm::vec4 color, int role) {
  SoftShape s;
  s.kind = Kind::Ellipsoid;
  s.a = centre;
  s.radii = glm::max(radii, glm::vec3(1e-3f));
  s.color = color;
  s.role = role;
  return s;
}

SoftShape SoftShape::Capsule(glm::vec3 a, glm::vec3 b, float r0, float r1, glm::vec4 color, int role) {
  SoftShape s;
  s.kind = Kind::Capsule;
  s.a = a;
  s.b = b;
  s.r0 = std::max(r0, 1e-3f);
  s.r1 = std::max(r1, 1e-3f);
  s.color = color;
  s.role = role;
  return s;
}

float SoftShape::Distance(glm::vec3 p) const {
  if (kind == Kind::Ellipsoid) {
    // The bound of the scaled sphere, good enough near the surface.
    const glm::vec3 q = glm::transpose(axes) * (p - a);
    const float k0 = glm::length(q / radii), k1 = glm::length(q / (radii * radii));
    return k1 < 1e-9f ? -std::min({radii.x, radii.y, radii.z}) : k0 * (k0 - 1) / k1;
  }
  // A round cone: spheres of r0 at a and r1 at b, and the cone tangent to both.
  const glm::vec3 ba = b - a;
  const float l2 = glm::dot(ba, ba);
  if (l2 < 1e-10f) return glm::length(p - a) - std::max(r0, r1);
  const float rr = r0 - r1, a2 = l2 - rr * rr, il2 = 1 / l2;
  // One end's ball swallows the other: the larger ball is the shape.
  if (a2 <= 1e-10f) return std::min(glm::length(p - a) - r0, glm::length(p - b) - r1);
  const glm::vec3 pa = p - a;
  const float y = glm::dot(pa, ba), z = y - l2;
  const glm::vec3 xv = pa * l2 - ba * y;
  const float x2 = glm::dot(xv, xv), y2 = y * y * l2, z2 = z * z * l2;
  const float k = (rr > 0 ? 1.f : -1.f) * rr * rr * x2;
  if ((z > 0 ? 1.f : -1.f) * a2 * z2 > k) return std::sqrt(x2 + z2) * il2 - r1;
  if ((y > 0 ? 1.f : -1.f) * a2 * y2 < k) return std::sqrt(x2 + y2) * il2 - r0;
  return (std::sqrt(x2 * a2 * il2) + y * rr) * il2 - r0;
}

Bounds SoftShape::Extent() const {
  if (kind == Kind::Ellipsoid) {
    const float r = std::max({radii.x, radii.y, radii.z});
    return Bounds::FromCenterExtents(a, glm::vec3(r));
  }
  Bounds bb{glm::min(a - r0, b - r1), glm::max(a + r0, b + r1)};
  return bb;
}

float SoftBody::Distance(glm::vec3 p) const {
  float d = 1e9f;
  for (const SoftShape& s : shapes) {
    const float e = s.Distance(p);
    // Polynomial smooth minimum: melts shapes within `blend` of each other.
    const float h = std::max(blend - std::abs(d - e), 0.0f) / std::max(blend, 1e-6f);
    d = std::min(d, e) - h * h * blend * 0.25f;
  }
  return d;
}

namespace {

glm::vec3 Gradient(const SoftBody& body, glm::vec3 p, float h) {
  const glm::vec3 g{body.Distance(p + glm::vec3(h, 0, 0)) - body.Distance(p - glm::vec3(h, 0, 0)),
                    body.Distance(p + glm::vec3(0, h, 0)) - body.Distance(p - glm::vec3(0, h, 0)),
                    body.Distance(p + glm::vec3(0, 0, h)) - body.Distance(p - glm::vec3(0, 0, h))};
  const float l = glm::length(g);
  return l > 1e-12f ? g / l : glm::vec3(0, 1, 0);
}

// The colour of the primitives nearest `p`, blended over the melt width.
glm::vec4 Paint(const SoftBody& body, glm::vec3 p, int& role) {
  float best = 1e9f;
  for (const SoftShape& s : body.shapes) best = std::min(best, s.Distance(p));
  glm::vec4 sum(0);
  float total = 0, nearest = 1e9f;
  const float width = std::max(body.blend, 1e-4f);
  for (const SoftShape& s : body.shapes) {
    const float d = s.Distance(p);
    if (d < nearest) { nearest = d; role = s.role; }
    const float w = std::max(0.0f, 1 - (d - best) / width);
    sum += s.color * (w * w);
    total += w * w;
  }
  return total > 0 ? sum / total : glm::vec4(1);
}

}  // namespace

MeshPtr MeshSoftBody(const SoftBody& body, float cell, const SkinFn& skin, int maxCells) {
  auto mesh = std::make_shared<Mesh>();
  if (body.shapes.empty()) return mesh;
  Bounds ext = body.shapes.front().Extent();
  for (const SoftShape& s : body.shapes) {
    const Bounds e = s.Extent();
    ext.Encapsulate(e.min);
    ext.Encapsulate(e.max);
  }
  const float longest = std::max({ext.size().x, ext.size().y, ext.size().z});
  cell = std::max({cell, longest / float(std::max(maxCells - 4, 4)), 1e-3f});
  // Two cells of margin: the outermost corners are always outside.
  const glm::vec3 origin = ext.min - glm::vec3(2 * cell);
  const glm::ivec3 n = glm::ivec3(glm::ceil((ext.size() + glm::vec3(4 * cell)) / cell)) + 1;  // corners a side
  auto idx = [&](int x, int y, int z) { return (size_t(z) * n.y + y) * n.x + x; };
  std::vector<float> field(size_t(n.x) * n.y * n.z);
  for (int z = 0; z < n.z; ++z)
    for (int y = 0; y < n.y; ++y)
      for (int x = 0; x < n.x; ++x) field[idx(x, y, z)] = body.Distance(origin + glm::vec3(x, y, z) * cell);

  // A vertex in every cube with corners on both sides.
  std::unordered_map<size_t, uint32_t> vertexOf;
  static const int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (int z = 0; z + 1 < n.z; ++z)
    for (int y = 0; y + 1 < n.y; ++y)
      for (int x = 0; x + 1 < n.x; ++x) {
        float v[8];
        int inside = 0;
        for (int c = 0; c < 8; ++c) {
          v[c] = field[idx(x + (c & 1), y + ((c >> 1) & 1), z + ((c >> 2) & 1))];
          inside += v[c] < 0;
        }
        if (inside == 0 || inside == 8) continue;
        glm::vec3 sum(0);
        int crossings = 0;
        for (const auto& e : kEdges) {
          const float a = v[e[0]], b = v[e[1]];
          if ((a < 0) == (b < 0)) continue;
          const float t = a / (a - b);
          const glm::vec3 pa(e[0] & 1, (e[0] >> 1) & 1, (e[0] >> 2) & 1), pb(e[1] & 1, (e[1] >> 1) & 1, (e[1] >> 2) & 1);
          sum += glm::mix(pa, pb, t);
          ++crossings;
        }
        const glm::vec3 p = origin + (glm::vec3(x, y, z) + sum / float(crossings)) * cell;
        vertexOf[idx(x, y, z)] = uint32_t(mesh->positions.size());
        mesh->positions.push_back(p);
      }

  // A quad for every grid edge the surface crosses, wound so that
  // (b - a) × (c - a) points out of the body (the renderer's front faces).
  auto quad = [&](size_t c0, size_t c1, size_t c2, size_t c3, bool flip) {
    uint32_t q[4] = {vertexOf.at(c0), vertexOf.at(c1), vertexOf.at(c2), vertexOf.at(c3)};
    if (flip) std::swap(q[1], q[3]);
    const glm::vec3* P = mesh->positions.data();
    // The shorter diagonal keeps creases off the skin.
    if (glm::length(P[q[0]] - P[q[2]]) <= glm::length(P[q[1]] - P[q[3]]))
      mesh->indices.insert(mesh->indices.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    else
      mesh->indices.insert(mesh->indices.end(), {q[0], q[1], q[3], q[1], q[2], q[3]});
  };
  for (int z = 1; z + 1 < n.z; ++z)
    for (int y = 1; y + 1 < n.y; ++y)
      for (int x = 1; x + 1 < n.x; ++x) {
        const float f0 = field[idx(x, y, z)];
        const bool in0 = f0 < 0;
        // Edge along +x from this corner: the cubes around it differ in y and z.
        if (x + 1 < n.x && in0 != (field[idx(x + 1, y, z)] < 0))
          quad(idx(x, y - 1, z - 1), idx(x, y, z - 1), idx(x, y, z), idx(x, y - 1, z), !in0);
        if (y + 1 < n.y && in0 != (field[idx(x, y + 1, z)] < 0))
          quad(idx(x - 1, y, z - 1), idx(x - 1, y, z), idx(x, y, z), idx(x, y, z - 1), !in0);
        if (z + 1 < n.z && in0 != (field[idx(x, y, z + 1)] < 0))
          quad(idx(x - 1, y - 1, z), idx(x, y - 1, z), idx(x, y, z), idx(x - 1, y, z), !in0);
      }

  mesh->normals.resize(mesh->positions.size());
  mesh->colors.resize(mesh->positions.size());
  for (size_t i = 0; i < mesh->positions.size(); ++i) {
    const glm::vec3 p = mesh->positions[i];
    mesh->normals[i] = Gradient(body, p, cell * 0.2f);
    int role = 0;
    const glm::vec4 base = Paint(body, p, role);
    mesh->colors[i] = skin ? skin(p, mesh->normals[i], base, role) : base;
  }
  // One winding for all: if the first face points inwards, every face does.
  if (!mesh->indices.empty()) {
    const uint32_t* t = mesh->indices.data();
    const glm::vec3* P = mesh->positions.data();
    float score = 0;
    for (size_t k = 0; k + 2 < mesh->indices.size(); k += 3)
      score += glm::dot(glm::cross(P[t[k + 1]] - P[t[k]], P[t[k + 2]] - P[t[k]]), mesh->normals[t[k]]);
    if (score < 0)
      for (size_t k = 0; k + 2 < mesh->indices.size(); k += 3) std::swap(mesh->indices[k + 1], mesh->indices[k + 2]);
  }
  mesh->Finish();
  return mesh;
}

}  // namespace yishou
