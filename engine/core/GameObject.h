// A named object in a scene: tag, layer, activity, a Transform and owned
// components. Objects are created with GameObject::Create and destroyed with
// Destroy(obj, delay), which takes effect at the end of the frame.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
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
  template <class T> T* GetComponent() const {
    for (auto& c : components_) if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T> std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_) if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Scene-wide look-ups over active objects; names may be paths "a/b".
  static GameObject* Find(std::string_view nameOrPath);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
  static std::vector<GameObject*> All();  // every live object, creation order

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

  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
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
