// Position, rotation and scale of a game object in its parent's space, with
// the ordered children. World values are cached and recomputed lazily when
// the transform or any ancestor changed; `version` lets services (rendering,
// navigation) notice a change by polling, and a TransformListener is told
// the moment the world pose goes stale (physics lists what moved instead of
// polling every collider).
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string_view>
#include <vector>

namespace yishou {

class GameObject;
class Transform;

// Told when a transform's world pose goes stale (its own change or an
// ancestor's). Called once per stale spell: until someone reads the
// transform (its pose or its version) further changes are not reported.
class TransformListener {
 public:
  virtual void OnTransformMoved(Transform& t) = 0;

 protected:
  ~TransformListener() = default;

 private:
  friend class Transform;
  TransformListener* nextListener_ = nullptr;
};

class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}

  GameObject* gameObject() const { return owner_; }
  Transform* parent() const { return parent_; }
  // worldPositionStays keeps the world pose; false keeps the local values.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  size_t childCount() const { return children_.size(); }
  Transform* GetChild(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling() { SetSiblingIndex(int(1 << 30)); }
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  // "a/b/c" below this transform, by names; includes inactive children.
  Transform* Find(std::string_view path) const;
  Transform* root();
  bool IsChildOf(const Transform* other) const;

  const glm::vec3& localPosition() const { return localPosition_; }
  const glm::quat& localRotation() const { return localRotation_; }
  const glm::vec3& localScale() const { return localScale_; }
  glm::vec3 localEulerAngles() const;  // degrees
  void SetLocalPosition(const glm::vec3& p) { localPosition_ = p; MarkDirty(); }
  void SetLocalRotation(const glm::quat& q) { localRotation_ = glm::normalize(q); MarkDirty(); }
  void SetLocalScale(const glm::vec3& s) { localScale_ = s; MarkDirty(); }
  void SetLocalEulerAngles(const glm::vec3& degrees);

  glm::vec3 position() const;
  glm::quat rotation() const;
  glm::vec3 lossyScale() const;
  glm::vec3 eulerAngles() const;  // degrees, world
  void SetPosition(const glm::vec3& p);
  void SetRotation(const glm::quat& q);
  void SetEulerAngles(const glm::vec3& degrees);
  // Both at once: one invalidation of the children instead of two.
  void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);

  // Y up, Z forward, X right (left-handed like most game content).
  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
  void LookAt(const glm::vec3& target, const glm::vec3& worldUp = {0, 1, 0});
  void Rotate(const glm::vec3& eulerDegrees);        // in local space
  void Translate(const glm::vec3& delta) { SetPosition(position() + delta); }

  const glm::mat4& localToWorldMatrix() const;
  glm::vec3 TransformPoint(const glm::vec3& p) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
  glm::vec3 TransformDirection(const glm::vec3& d) const { return rotation() * d; }
  glm::vec3 InverseTransformDirection(const glm::vec3& d) const { return glm::inverse(rotation()) * d; }

  // Changes whenever the world pose may have changed. Reading it brings the
  // cached world matrix up to date, which is what lets an invalidation stop
  // at a transform already stale (see MarkDirty).
  uint64_t version() const {
    if (dirty_) localToWorldMatrix();
    return version_;
  }

  // Listeners are not owned; one must be removed before it goes away.
  void AddListener(TransformListener* l);
  void RemoveListener(TransformListener* l);

  // Owned by GameObject teardown.
  void DetachAllForDestroy();

 private:
  void MarkDirty();
  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  TransformListener* listeners_ = nullptr;
  glm::vec3 localPosition_{0};
  glm::quat localRotation_{1, 0, 0, 0};
  glm::vec3 localScale_{1};
  mutable glm::mat4 world_{1};
  mutable bool dirty_ = true;
  uint64_t version_ = 1;
};

// Left-handed look rotation: forward along +Z, matching Transform::forward.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = {0, 1, 0});
glm::quat Euler(const glm::vec3& degrees);  // applied Z, then X, then Y
glm::vec3 ToEuler(const glm::quat& q);      // degrees in [0, 360)

}  // namespace yishou
