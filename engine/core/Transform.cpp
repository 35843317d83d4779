/*
 * Stores position, turn and scale in the parent's space and derives the world matrix from them on
 * demand. Setters end in MarkDirty, which flags the subtree and tells listeners; the next read of
 * localToWorldMatrix cleans the ancestors first, then this transform. World-space setters convert
 * through the parent and store local values. A clean transform must have clean ancestors, so a new
 * setter has to call MarkDirty too. Const reads write the cache, so they count as writes when
 * threads share a transform.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "engine/core/GameObject.h"

namespace yishou {

glm::quat Euler(const glm::vec3& d) {
  // An axis at zero is the unit turn: skipped, it costs no sines (a posed
  // part or a heading turns about one axis only).
  const glm::vec3 r = glm::radians(d);
  glm::quat q(1, 0, 0, 0);
  if (r.y != 0) q = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  if (r.x != 0) q = q * glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  if (r.z != 0) q = q * glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  return q;
}

glm::vec3 ToEuler(const glm::quat& q) {
  // Inverse of Euler(): Y * X * Z order.
  glm::mat3 m = glm::mat3_cast(q);
  // In a Y * X * Z matrix the third column is (sin y cos x, -sin x, cos y cos x), which gives x
  // here and y below.
  float sx = -m[2][1];
  // Rounding can push the sine just past 1, where asin returns NaN.
  sx = std::clamp(sx, -1.f, 1.f);
  float x = std::asin(sx);
  float y, z;
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // With x near 90 or -90 degrees, Y and Z turn about the same axis and cannot be told apart, so
    // the whole turn goes into y and z is 0.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  glm::vec3 e = glm::degrees(glm::vec3(x, y, z));
  for (int i = 0; i < 3; ++i) {
    e[i] = std::fmod(e[i], 360.f);
    // fmod keeps the sign: -90 becomes 270.
    if (e[i] < 0) e[i] += 360.f;
  }
  return e;
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
  glm::vec3 f = glm::length(forward) > 1e-6f ? glm::normalize(forward) : glm::vec3(0, 0, 1);
  glm::vec3 r = glm::cross(up, f);
  // Up is parallel to forward, so world Z stands in for it; if forward lies along Z as well, X is
  // taken as right. Looking straight up gives right (-1, 0, 0) and up (0, 0, 1).
  if (glm::length(r) < 1e-6f) r = glm::cross(glm::vec3(0, 0, 1), f);
  if (glm::length(r) < 1e-6f) r = glm::vec3(1, 0, 0);
  r = glm::normalize(r);
  glm::vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

void Transform::MarkDirty() {
  // A stale transform has a stale subtree (a child is cleaned only through
  // its ancestors) and no version in it was read since it went stale
  // (reading one cleans it): nobody can tell a second change from the first.
  // Posing a part or moving a beast twice a step walks its children once.
  if (dirty_) return;
  ++version_;
  dirty_ = true;
  // The next link is read after the call, so a listener must not remove itself from inside
  // OnTransformMoved.
  for (TransformListener* l = listeners_; l; l = l->nextListener_) l->OnTransformMoved(*this);
  for (Transform* c : children_) c->MarkDirty();
}

void Transform::AddListener(TransformListener* l) {
  // Adding twice would make the list loop on itself. A listener holds a single link, so it can be
  // on only one transform at a time.
  RemoveListener(l);
  l->nextListener_ = listeners_;
  listeners_ = l;
}

void Transform::RemoveListener(TransformListener* l) {
  for (TransformListener** at = &listeners_; *at; at = &(*at)->nextListener_) {
    if (*at == l) {
      *at = l->nextListener_;
      l->nextListener_ = nullptr;
      return;
    }
  }
}

const glm::mat4& Transform::localToWorldMatrix() const {
  if (dirty_) {
    // Translate × rotate × scale, composed directly: the turn's columns
    // scaled, the position as the last column (two full 4×4 products did
    // the same sums with zeros and ones).
    glm::mat4 local = glm::mat4_cast(localRotation_);
    local[0] *= localScale_.x;
    local[1] *= localScale_.y;
    local[2] *= localScale_.z;
    local[3] = glm::vec4(localPosition_, 1);
    // The recursion brings every stale ancestor up to date, which keeps the rule MarkDirty relies
    // on.
    world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
    dirty_ = false;
  }
  return world_;
}

glm::vec3 Transform::position() const { return glm::vec3(localToWorldMatrix()[3]); }
// Multiplied up the chain rather than taken from the world matrix, whose columns also carry scale.
glm::quat Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }
// A product per axis that ignores turns, so it is not exact under a turned parent with uneven
// scale.
glm::vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }
glm::vec3 Transform::eulerAngles() const { return ToEuler(rotation()); }
glm::vec3 Transform::localEulerAngles() const { return ToEuler(localRotation_); }
void Transform::SetLocalEulerAngles(const glm::vec3& d) { SetLocalRotation(Euler(d)); }
void Transform::SetEulerAngles(const glm::vec3& d) { SetRotation(Euler(d)); }

void Transform::SetPosition(const glm::vec3& p) {
  SetLocalPosition(parent_ ? glm::vec3(glm::inverse(parent_->localToWorldMatrix()) * glm::vec4(p, 1)) : p);
}

void Transform::SetRotation(const glm::quat& q) {
  SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
  if (parent_) {
    localPosition_ = glm::vec3(glm::inverse(parent_->localToWorldMatrix()) * glm::vec4(p, 1));
    localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * q);
  } else {
    localPosition_ = p;
    localRotation_ = glm::normalize(q);
  }
  MarkDirty();
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
  glm::vec3 d = target - position();
  // A target at our own position gives no direction; the turn is left as it was.
  if (glm::length(d) < 1e-6f) return;
  SetRotation(LookRotation(d, worldUp));
}

void Transform::Rotate(const glm::vec3& e) { SetLocalRotation(localRotation_ * Euler(e)); }

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
  return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
  return glm::vec3(glm::inverse(localToWorldMatrix()) * glm::vec4(p, 1));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_ || parent == this) return;
  if (parent && parent->IsChildOf(this)) return;  // would make a cycle
  // World values are read before relinking, since they are worked out through parent_.
  glm::vec3 wp = position();
  glm::quat wr = rotation();
  glm::vec3 ws = lossyScale();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1);
    // Divides by the parent's size, kept above zero, then restores its sign; the tiny offset makes
    // a zero count as positive. World scale 6 under a parent of -2 gives 6 / 2 * -1 = -3, and -3 *
    // -2 is 6 again.
    localScale_ = ws / glm::max(glm::abs(ps), glm::vec3(1e-6f)) * glm::sign(ps + glm::vec3(1e-9f));
    MarkDirty();
    SetPosition(wp);
    SetRotation(wr);
  }
  // Needed when local values are kept: they did not change, but the world pose did.
  MarkDirty();
  owner_->OnParentChanged();
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& v = parent_->children_;
  return int(std::find(v.begin(), v.end(), this) - v.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& v = parent_->children_;
  std::erase(v, const_cast<Transform*>(this));
  // Clamped after the removal, so an oversized index such as SetAsLastSibling's lands at the end.
  // Order does not affect the pose, so nothing is marked dirty.
  index = std::clamp(index, 0, int(v.size()));
  v.insert(v.begin() + index, this);
}

// Takes the first child of each name in sibling order and does not go back to try a later
// namesake. An empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_) {
      if (c->owner_->name == part) { next = c; break; }
    }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

bool Transform::IsChildOf(const Transform* other) const {
  // Starts at this transform, so it counts as a child of itself; a null `other` gives false.
  for (const Transform* t = this; t; t = t->parent_) if (t == other) return true;
  return false;
}

// Cuts only the link to the parent, on both sides; children_ is left alone, and neither listeners
// nor the owner are told.
void Transform::DetachAllForDestroy() {
  if (parent_) std::erase(parent_->children_, this);
  parent_ = nullptr;
}

}  // namespace yishou
