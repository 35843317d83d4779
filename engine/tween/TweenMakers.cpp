// Transform and path helpers over Tween::Custom. Each binds the tween to the
// transform's game object and re-reads the transform through a handle on
// every update, so a tween never touches a freed transform.
#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"

namespace yishou {
namespace {

// Reads the start from `get` when the delay ends, writes start→end to `set`.
template <class T, class Get, class Set>
Tween TransformTween(Transform& t, T end, float duration, Get get, Set set) {
  Handle<GameObject> owner(t.gameObject());
  // The begin and apply callbacks are separate closures, so the start value lives in shared
  // storage: what begin writes is what apply reads. Begin runs once per tween, so every loop
  // replays from the same start.
  auto start = std::make_shared<T>();
  return Tween::Custom(
             [owner, start, get] { if (auto* g = owner.Get()) *start = get(g->transform()); },
             [owner, start, end, set](float p) { if (auto* g = owner.Get()) set(g->transform(), *start + (end - *start) * p); },
             duration)
      .SetTarget(t.gameObject());
}

Tween RotationTween(Transform& t, glm::vec3 endEuler, float duration, bool local) {
  Handle<GameObject> owner(t.gameObject());
  auto start = std::make_shared<glm::quat>();
  // The end is converted here, when the tween is made, while the start is read only once the delay
  // is over.
  const glm::quat end = Euler(endEuler);
  return Tween::Custom(
             [owner, start, local] {
               if (auto* g = owner.Get()) *start = local ? g->transform().localRotation() : g->transform().rotation();
             },
             [owner, start, end, local](float p) {
               auto* g = owner.Get();
               if (!g) return;
               // slerp flips the sign of one quaternion when their dot product is negative, which
               // picks the shorter way round: an end of 350 degrees from 0 turns back by 10.
               const glm::quat q = glm::slerp(*start, end, p);
               local ? g->transform().SetLocalRotation(q) : g->transform().SetRotation(q);
             },
             duration)
      .SetTarget(t.gameObject());
}

// Passes through p1 at u = 0 and p2 at u = 1; p0 and p3 only shape the tangents. Consecutive
// segments therefore join without gaps.
glm::vec3 CatmullRom(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3, float u) {
  const float u2 = u * u, u3 = u2 * u;
  return 0.5f * ((2.0f * p1) + (-p0 + p2) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * u3);
}

// A path flattened into a polyline with cumulative lengths, so that the
// tween moves at constant speed whatever the spacing of the waypoints.
struct Polyline {
  std::vector<glm::vec3> points;
  // Runs parallel to points and never decreases, which the binary search in At depends on.
  std::vector<float> lengths;  // cumulative, lengths[0] = 0

  // With no waypoints this returns before lengths is filled, so At has to test the point count
  // before it touches lengths.
  void Build(const std::vector<glm::vec3>& way, const PathOptions& o) {
    points.clear();
    if (way.empty()) return;
    const int res = std::max(1, o.resolution);
    points.push_back(way[0]);
    for (size_t i = 0; i + 1 < way.size(); ++i) {
      if (o.type == PathType::Linear) { points.push_back(way[i + 1]); continue; }
      // The first and last segments have no outer neighbour, so their own end point is repeated in
      // its place. With two waypoints both p0 = p1 and p2 = p3 hold.
      const glm::vec3& p0 = way[i == 0 ? 0 : i - 1];
      const glm::vec3& p3 = way[std::min(i + 2, way.size() - 1)];
      // k starts at 1 because the sample at u = 0 is the previous segment's end, already stored;
      // adding it again would create zero-length pieces. Three waypoints at resolution 10 give 1 +
      // 2 * 10 = 21 points.
      for (int k = 1; k <= res; ++k) points.push_back(CatmullRom(p0, way[i], way[i + 1], p3, float(k) / res));
    }
    lengths.assign(1, 0.0f);
    for (size_t i = 1; i < points.size(); ++i) lengths.push_back(lengths.back() + glm::distance(points[i - 1], points[i]));
  }

  // Position and direction at fraction p of the length.
  std::pair<glm::vec3, glm::vec3> At(float p) const {
    // A path with a single point or no length has no direction; the zero vector returned tells
    // DOPath to leave the rotation alone.
    if (points.size() < 2 || lengths.back() <= 0) return {points.empty() ? glm::vec3(0) : points.back(), glm::vec3(0)};
    const float d = std::clamp(p, 0.0f, 1.0f) * lengths.back();
    // Finds the first point lying beyond distance d, which is the end of the segment holding it.
    // With lengths 0, 3, 7 and p = 0.5, d is 3.5, i is 2 and u is 0.5 / 4 = 0.125.
    size_t i = std::upper_bound(lengths.begin(), lengths.end(), d) - lengths.begin();
    // At p = 1 no length exceeds d, so the search returns one past the end; the clamp brings it
    // back to the last segment, where u becomes 1.
    i = std::clamp<size_t>(i, 1, points.size() - 1);
    const float seg = lengths[i] - lengths[i - 1];
    // seg can be zero when the path ends on a repeated point; u = 1 then avoids dividing by zero.
    const float u = seg > 0 ? (d - lengths[i - 1]) / seg : 1;
    return {glm::mix(points[i - 1], points[i], u), points[i] - points[i - 1]};
  }
};

}  // namespace

Tween DOMove(Transform& t, glm::vec3 end, float d) {
  return TransformTween(t, end, d, [](Transform& x) { return x.position(); }, [](Transform& x, glm::vec3 v) { x.SetPosition(v); });
}
// x and z are read afresh on each update and written back as found, so something else may move the
// object along those axes meanwhile.
Tween DOMoveY(Transform& t, float end, float d) {
  return TransformTween(t, end, d, [](Transform& x) { return x.position().y; },
                        [](Transform& x, float y) { glm::vec3 p = x.position(); p.y = y; x.SetPosition(p); });
}
Tween DOLocalMove(Transform& t, glm::vec3 end, float d) {
  return TransformTween(t, end, d, [](Transform& x) { return x.localPosition(); }, [](Transform& x, glm::vec3 v) { x.SetLocalPosition(v); });
}
Tween DOLocalMoveY(Transform& t, float end, float d) {
  return TransformTween(t, end, d, [](Transform& x) { return x.localPosition().y; },
                        [](Transform& x, float y) { glm::vec3 p = x.localPosition(); p.y = y; x.SetLocalPosition(p); });
}
Tween DOScale(Transform& t, glm::vec3 end, float d) {
  return TransformTween(t, end, d, [](Transform& x) { return x.localScale(); }, [](Transform& x, glm::vec3 v) { x.SetLocalScale(v); });
}
Tween DOScale(Transform& t, float end, float d) { return DOScale(t, glm::vec3(end), d); }
Tween DORotate(Transform& t, glm::vec3 e, float d) { return RotationTween(t, e, d, false); }
Tween DOLocalRotate(Transform& t, glm::vec3 e, float d) { return RotationTween(t, e, d, true); }

Tween DOPath(Transform& t, std::vector<glm::vec3> points, float duration, PathOptions options) {
  Handle<GameObject> owner(t.gameObject());
  // Stays empty until the begin callback builds it, and is shared so that apply sees the result.
  auto line = std::make_shared<Polyline>();
  return Tween::Custom(
             [owner, line, points = std::move(points), options] {
               auto* g = owner.Get();
               if (!g) return;
               // The object's position at the end of the delay becomes the first waypoint, so the
               // caller's points should not include it.
               std::vector<glm::vec3> way{g->transform().position()};
               way.insert(way.end(), points.begin(), points.end());
               line->Build(way, options);
             },
             [owner, line, orient = options.orientToPath](float p) {
               auto* g = owner.Get();
               if (!g || line->points.empty()) return;
               auto [pos, dir] = line->At(p);
               g->transform().SetPosition(pos);
               // dir is the raw difference between two points, so its length varies. Normalizing a
               // near-zero one would give NaN or a meaningless facing, hence the threshold; the
               // previous rotation is kept instead.
               if (orient && glm::length(dir) > 1e-6f) g->transform().SetRotation(LookRotation(glm::normalize(dir)));
             },
             duration)
      .SetTarget(t.gameObject());
}

}  // namespace yishou
