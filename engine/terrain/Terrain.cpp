// Queries over generated height fields: heights and normals on the
// collision triangles, water, areas, colours, and the triangle mesh handed
// to the renderer and the navigation builder.
#include "engine/terrain/Terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace yishou {

// --- areas ---

bool TerrainArea::Contains(glm::vec2 p) const { return DistanceOutside(p) <= 0; }

// The rectangle case measures each axis's overshoot past the half size. With halfSize (3, 2) and a
// point (6, 6) from the centre, the overshoot is (3, 4) and the distance 5. Inside, both clamp to
// exactly 0, which Contains relies on.
float TerrainArea::DistanceOutside(glm::vec2 p) const {
  if (circle) return std::max(0.f, glm::length(p - center) - radius);
  glm::vec2 d = glm::max(glm::abs(p - center) - halfSize, glm::vec2(0));
  return glm::length(d);
}

// --- height field ---

float HeightField::Sample(int i, int j) const {
  i = std::clamp(i, 0, nx_ - 1);
  j = std::clamp(j, 0, nz_ - 1);
  return h_[size_t(j) * nx_ + i];
}

// All four edges count as inside, so a point on a border shared by two touching fields lies in
// both, and Terrain::FieldAt settles it by list order.
bool HeightField::Contains(float x, float z) const {
  return x >= origin_.x && x <= origin_.x + size_.x && z >= origin_.y && z <= origin_.y + size_.y;
}

float HeightField::HeightAt(float x, float z) const {
  float gx = std::clamp((x - origin_.x) / cell_, 0.f, float(nx_ - 1));
  float gz = std::clamp((z - origin_.y) / cell_, 0.f, float(nz_ - 1));
  // The far edge belongs to the last cell: with 5 samples, gx = 4 gives i = 3 and u = 1. A side
  // with a single sample would give -1, hence the raise to 0 below.
  int i = std::min(int(gx), nx_ - 2), j = std::min(int(gz), nz_ - 2);
  i = std::max(i, 0);
  j = std::max(j, 0);
  float u = gx - float(i), v = gz - float(j);
  float h00 = Sample(i, j), h10 = Sample(i + 1, j), h01 = Sample(i, j + 1), h11 = Sample(i + 1, j + 1);
  // Triangles (0,0)(0,1)(1,0) and (1,0)(0,1)(1,1): the diagonal runs from (1,0) to (0,1).
  if (u + v <= 1) return h00 + u * (h10 - h00) + v * (h01 - h00);
  // The upper triangle is measured back from its (1,1) corner. With h01 = 2, h10 = 4, h11 = 6 and
  // u = v = 0.75, this gives 6 - 1 - 0.5 = 4.5. On the diagonal both formulas reduce to u * h10 +
  // v * h01, so there is no step between them.
  return h11 + (1 - u) * (h01 - h11) + (1 - v) * (h10 - h11);
}

glm::vec3 HeightField::NormalAt(float x, float z) const {
  // Central differences over one cell: smooth across the triangle edges.
  const float e = cell_;
  float dx = HeightAt(x + e, z) - HeightAt(x - e, z);
  float dz = HeightAt(x, z + e) - HeightAt(x, z - e);
  // This is (-slopeX, 1, -slopeZ) scaled by the 2 * e span of the probes, which saves dividing. A
  // rise of 1 m per metre east with e = 2 gives (-4, 4, 0), a lean of 45 degrees.
  return glm::normalize(glm::vec3(-dx, 2 * e, -dz));
}

float HeightField::SlopeAt(float x, float z) const {
  const float gx = std::clamp((x - origin_.x) / cell_, 0.f, float(nx_ - 1));
  const float gz = std::clamp((z - origin_.y) / cell_, 0.f, float(nz_ - 1));
  const int i = std::max(std::min(int(gx), nx_ - 2), 0), j = std::max(std::min(int(gz), nz_ - 2), 0);
  const float h00 = Sample(i, j), h10 = Sample(i + 1, j), h01 = Sample(i, j + 1), h11 = Sample(i + 1, j + 1);
  // The same two triangles as HeightAt.
  const bool lower = (gx - float(i)) + (gz - float(j)) <= 1;
  // Each triangle has one edge along x and one along z, and these give its constant gradient. A
  // rise of 2 m along x over a 2 m cell, level along z, is 45 degrees.
  const float dx = (lower ? h10 - h00 : h11 - h01) / cell_, dz = (lower ? h01 - h00 : h11 - h10) / cell_;
  return glm::degrees(std::atan(std::sqrt(dx * dx + dz * dz)));
}

const TerrainArea* HeightField::AreaAt(float x, float z) const {
  for (const TerrainArea& a : areas_) if (a.Contains({x, z})) return &a;
  return nullptr;
}

glm::vec3 HeightField::ColorAt(float x, float z) const {
  float h = HeightAt(x, z);
  glm::vec3 c = ground_;
  // Sand near and below the waterline.
  float shore = glm::clamp((h - waterLevel_) / 1.5f, 0.f, 1.f);
  c = glm::mix(shore_, c, shore);
  // Later areas paint over earlier ones where they overlap, whereas AreaAt returns the first
  // match.
  for (const TerrainArea& a : areas_) {
    if (!a.color) continue;
    float d = a.DistanceOutside({x, z});
    // A blend below 1 m is widened to 1 m here, which also keeps the division below away from
    // zero.
    float blend = std::max(a.blend, 1.f);
    float w = d <= 0 ? 1.f : std::max(0.f, 1 - d / blend);
    // Scaling by shore keeps the sand at the waterline even inside a coloured area; 0.75 m above
    // the water the area's colour counts for half.
    c = glm::mix(c, *a.color, w * shore);
  }
  return c;
}

// --- terrain ---

const HeightField* Terrain::Field(std::string_view name) const {
  for (auto& f : fields_) if (f->name() == name) return f.get();
  return nullptr;
}

const HeightField* Terrain::FieldAt(float x, float z) const {
  for (auto& f : fields_) if (f->Contains(x, z)) return f.get();
  return nullptr;
}

float Terrain::HeightAt(float x, float z) const {
  const HeightField* f = FieldAt(x, z);
  return f ? f->HeightAt(x, z) : voidHeight;
}

glm::vec3 Terrain::NormalAt(float x, float z) const {
  const HeightField* f = FieldAt(x, z);
  return f ? f->NormalAt(x, z) : glm::vec3(0, 1, 0);
}

bool Terrain::IsWater(float x, float z) const {
  const HeightField* f = FieldAt(x, z);
  return f && f->IsWater(x, z);
}

// The view points into strings owned by the field, so it must not outlive the terrain.
std::string_view Terrain::AreaAt(float x, float z) const {
  const HeightField* f = FieldAt(x, z);
  if (!f) return {};
  const TerrainArea* a = f->AreaAt(x, z);
  return a ? std::string_view(a->name) : std::string_view(f->name());
}

// Names are unique only within a field; a name used in several resolves to the earliest field in
// the list.
const TerrainArea* Terrain::FindArea(std::string_view name) const {
  for (auto& f : fields_)
    for (const TerrainArea& a : f->areas()) if (a.name == name) return &a;
  return nullptr;
}

glm::vec3 Terrain::ColorAt(float x, float z) const {
  const HeightField* f = FieldAt(x, z);
  return f ? f->ColorAt(x, z) : glm::vec3(0);
}

TerrainFooting Terrain::FootingAt(glm::vec2 xz, float radius, float maxSlopeDegrees) const {
  TerrainFooting out;
  // A radius of 2 gives a 5 by 5 grid of which 13 points fall in the circle; the wider step limits
  // the work for large radii.
  const float step = radius > 12 ? 2.f : 1.f;
  int good = 0, all = 0;
  float nearest = 1e9f;  // the bad spot told of is the one nearest the centre
  char buf[160];
  for (float dz = -radius; dz <= radius + 1e-3f; dz += step)
    for (float dx = -radius; dx <= radius + 1e-3f; dx += step) {
      if (dx * dx + dz * dz > radius * radius + 1e-3f) continue;
      const glm::vec2 p = xz + glm::vec2(dx, dz);
      std::string problem;
      const HeightField* f = FieldAt(p.x, p.y);
      if (!f) {
        problem = "off the ground of every field";
      } else if (f->IsWater(p.x, p.y)) {
        std::snprintf(buf, sizeof buf, "under water (ground %.1f m below the surface)", double(f->waterLevel() - f->HeightAt(p.x, p.y)));
        problem = buf;
      } else if (float s = f->SlopeAt(p.x, p.y); s > maxSlopeDegrees) {
        std::snprintf(buf, sizeof buf, "on a slope of %.0f degrees (a beast climbs %.0f)", double(s), double(maxSlopeDegrees));
        problem = buf;
      } else {
        // Only obstacles of the same field count, compared on the ground plane with half a metre
        // of clearance beyond their radius.
        for (const TerrainObstacle& o : obstacles_)
          if (o.field == f->name() && glm::length(glm::vec2(o.position.x, o.position.z) - p) < o.radius + 0.5f) {
            problem = "inside a " + o.kind;
            break;
          }
      }
      ++all;
      if (problem.empty()) ++good;
      else if (dx * dx + dz * dz < nearest) {
        nearest = dx * dx + dz * dz;
        // The buffer can be reused because problem already holds its own copy of the text.
        std::snprintf(buf, sizeof buf, " at (%.0f, %.0f)", double(p.x), double(p.y));
        out.problem = problem + buf;
      }
    }
  // A negative radius samples nothing and yields a share of 0.
  out.share = all ? float(good) / float(all) : 0.f;
  return out;
}

TerrainMesh Terrain::BuildMesh(const HeightField* only, int stride) const {
  // A stride of 0 would keep the loop in ticks from ever advancing.
  stride = std::max(stride, 1);
  TerrainMesh m;
  for (auto& fp : fields_) {
    const HeightField& f = *fp;
    if (only && only != &f) continue;
    // Columns every `stride` samples, always ending on the last one.
    auto ticks = [stride](int n) {
      std::vector<int> t;
      // Stopping short of n - 1 avoids adding the last sample twice: 8 samples at stride 3 give 0,
      // 3, 6, 7, and 7 samples give 0, 3, 6.
      for (int k = 0; k < n - 1; k += stride) t.push_back(k);
      t.push_back(n - 1);
      return t;
    };
    const std::vector<int> xs = ticks(f.samplesX()), zs = ticks(f.samplesZ());
    // Fields share one vertex array, so each field's indices start after the vertices already
    // there.
    const uint32_t base = uint32_t(m.positions.size());
    for (int j : zs) {
      for (int i : xs) {
        float x = f.origin().x + float(i) * f.cellSize(), z = f.origin().y + float(j) * f.cellSize();
        m.positions.push_back({x, f.Sample(i, j), z});
        // Normals and colours come from the full-resolution field, so a coarse stride thins the
        // triangles but not the shading detail at the vertices kept.
        m.normals.push_back(f.NormalAt(x, z));
        m.colors.push_back(f.ColorAt(x, z));
      }
    }
    const uint32_t w = uint32_t(xs.size());
    for (uint32_t j = 0; j + 1 < zs.size(); ++j) {
      for (uint32_t i = 0; i + 1 < w; ++i) {
        // b lies east of a, c north of it and d diagonally opposite.
        uint32_t a = base + j * w + i, b = a + 1, c = a + w, d = c + 1;
        // Same diagonal as the collision surface; counter-clockwise from +Y.
        m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
      }
    }
  }
  return m;
}

std::string Terrain::contentHashHex() const {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash_));
  return buf;
}

}  // namespace yishou
