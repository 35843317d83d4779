// A named object in a scene: tag, layer, activity, a Transform and owned
// components. Objects are created with GameObject::Create and destroyed with
// Destroy(obj, delay), which takes effect at the end of the frame.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"

namespace yishou {

class Component;

class GameObject : public Object {
 public:
  // Created in the active scene (or the persistent set when parent is persistent).
  static GameObject* Create(std::string name = "GameObject", GameObject* parent = nullptr);
  ~GameObject() override;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  bool CompareTag(std::string_view t) const { return tag == t; }
  bool isDestroyed() const { return destroyed_; }  // Destroy was called; gone at frame end
  int scene() const { return scene_; }             // build index, or -1 when it survives loads

  template <class T, class... A>
  T* AddComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  // The first component that is a T. Answers (a miss included) are kept
  // per object until its component list changes: the hot callers ask the
  // same object for the same few types every frame (a canvas up the parent
  // chain, a brain's collider), and a run-time cast per component each time
  // was 5 % of a world frame.
  template <class T> T* GetComponent() const {
    const void* key = &TypeKey<T>::id;
    for (const Lookup& l : lookups_) if (l.key == key) return static_cast<T*>(l.found);
    T* found = nullptr;
    for (auto& c : components_) if ((found = dynamic_cast<T*>(c.get()))) break;
    Remember(key, found);
    return found;
  }
  template <class T> std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    if (!GetComponent<T>()) return out;  // the common answer, from the cache
    for (auto& c : components_) if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Changes whenever the component list does (never 0), for callers that keep what they found in it.
  uint32_t componentsVersion() const { return componentsVersion_; }

  // Scene-wide look-ups over active objects; names may be paths "a/b".
  static GameObject* Find(std::string_view nameOrPath);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
  static std::vector<GameObject*> All();  // every live object, creation order
  // The same objects without the copy, for a walk that calls nothing which
  // could create or destroy objects (a look-up); a large world holds tens of
  // thousands of them.
  template <class F> static void ForEach(F&& visit) {
    for (GameObject* g : Runtime::Objects()) if (g) visit(g);
  }

  // --- internal ---
  void OnParentChanged();
  void DestroyNow();  // end of frame / scene unload only
  void MarkPersistent();
  void RemoveComponentNow(Component* c);

 private:
  friend void Destroy(GameObject*, float);
  friend class SceneManager;
  friend struct RuntimePasses;  // engine/core/Runtime.cpp
  explicit GameObject(std::string n);
  void Attach(std::unique_ptr<Component> c);
  void UpdateActiveInHierarchy(bool parentActive);
  template <class T> void CollectInChildren(std::vector<T*>& out, bool inc, bool firstOnly) const;
  // One address per type, for the look-up cache (no RTTI name compare).
  template <class T> struct TypeKey { static constexpr char id = 0; };
  struct Lookup { const void* key = nullptr; void* found = nullptr; };
  void Remember(const void* key, void* found) const {
    lookups_[nextLookup_] = {key, found};
    nextLookup_ = uint8_t((nextLookup_ + 1) % kLookups);
  }
  void ForgetLookups() { lookups_ = {}; componentsVersion_ = componentsVersion_ + 1 ? componentsVersion_ + 1 : 1; }

  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  static constexpr int kLookups = 4;
  mutable std::array<Lookup, kLookups> lookups_{};  // cleared whenever components_ changes
  mutable uint8_t nextLookup_ = 0;
  uint32_t componentsVersion_ = 1;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyed_ = false;
  int scene_ = 0;
  int32_t objectSlot_ = -1;  // its place in Runtime::Objects(), so leaving is not a search
};

// Deferred to the end of the frame; with a delay, after that much game time.
void Destroy(GameObject* obj, float delay = 0);
void Destroy(Component* c, float delay = 0);
// The object (a root) and its children survive scene loads.
void DontDestroyOnLoad(GameObject* obj);

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool inc, bool firstOnly) const {
  if (!inc && !activeInHierarchy_) return;
  for (auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get())) {
      out.push_back(t);
      if (firstOnly) return;
    }
  }
  for (Transform* ch : transform_.children()) {
    ch->gameObject()->CollectInChildren(out, inc, firstOnly);
    if (firstOnly && !out.empty()) return;
  }
}
template <class T> T* GameObject::GetComponentInChildren(bool inc) const {
  std::vector<T*> out;
  CollectInChildren(out, inc, true);
  return out.empty() ? nullptr : out.front();
}
template <class T> std::vector<T*> GameObject::GetComponentsInChildren(bool inc) const {
  std::vector<T*> out;
  CollectInChildren(out, inc, false);
  return out;
}
template <class T> T* GameObject::GetComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<T>()) return c;
  return nullptr;
}

}  // namespace yishou
