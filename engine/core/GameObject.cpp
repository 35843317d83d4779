/*
 * Carries objects and their components through creation, activation and destruction, and finds
 * objects by name or tag. Activity flows down the tree: SetActive and OnParentChanged both end in
 * UpdateActiveInHierarchy, which calls component hooks only where an object's effective state
 * flips. Destruction has two stages: Destroy marks a subtree and queues its top, and DestroyNow
 * later runs the hooks and frees it. Hooks may change components or children midway, so the walks
 * copy child lists and test sizes and flags again.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/routine/Timers.h"

namespace yishou {

GameObject::GameObject(std::string n) : name(std::move(n)), transform_(this) {}

GameObject* GameObject::Create(std::string name, GameObject* parent) {
  auto* g = new GameObject(std::move(name));
  g->scene_ = SceneManager::CreationScene();
  Runtime::RegisterObject(g);
  if (parent) g->transform_.SetParent(&parent->transform_, false);
  return g;
}

GameObject::~GameObject() = default;

void GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->gameObject_ = this;
  raw->RefreshActive();
  components_.push_back(std::move(c));
  // Dropped before Awake, so that a miss remembered for this type does not hide the new component
  // from GetComponent.
  ForgetLookups();
  Runtime::Register(raw);
  if (activeInHierarchy_) {
    raw->awoken_ = true;
    raw->Awake();
    if (raw->enabled_ && activeInHierarchy_ && !raw->destroying_) raw->OnEnable();
  }
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  Transform* p = transform_.parent();
  // A root counts as having an active parent. Under an inactive parent only activeSelf_ changes,
  // and no hook runs.
  UpdateActiveInHierarchy(p ? p->gameObject()->activeInHierarchy_ : true);
}

void GameObject::OnParentChanged() {
  Transform* p = transform_.parent();
  if (p && p->gameObject()->scene_ != scene_) {
    // A child lives and dies with its parent's scene.
    std::vector<Transform*> stack{&transform_};
    while (!stack.empty()) {
      Transform* t = stack.back();
      stack.pop_back();
      t->gameObject()->scene_ = p->gameObject()->scene_;
      for (Transform* c : t->children()) stack.push_back(c);
    }
  }
  UpdateActiveInHierarchy(p ? p->gameObject()->activeInHierarchy_ : true);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
  bool now = parentActive && activeSelf_ && !destroyed_;
  if (now != activeInHierarchy_) {
    activeInHierarchy_ = now;
    // All are refreshed before the first hook, so a hook that asks about a sibling gets its new
    // state.
    for (auto& c : components_) c->RefreshActive();
    // Callbacks may add components: walk by index over the ones present now.
    const size_t n = components_.size();
    // On activation, a component added by a hook was already woken in Attach, so going past n
    // would call its OnEnable twice; the second test covers a list that shrank.
    for (size_t i = 0; i < n && i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (c->destroying_) continue;
      if (now) {
        if (!c->awoken_) { c->awoken_ = true; c->Awake(); }
        if (c->enabled_ && activeInHierarchy_) c->OnEnable();
      } else {
        if (c->enabled_ && c->awoken_) c->OnDisable();
        c->StopAllCoroutines();
      }
    }
  }
  // Copied, as hooks below may reparent children. activeInHierarchy_ is passed rather than now,
  // since a hook above may have switched the object again.
  std::vector<Transform*> kids = transform_.children();
  for (Transform* t : kids) t->gameObject()->UpdateActiveInHierarchy(activeInHierarchy_);
}

void GameObject::MarkPersistent() {
  std::vector<Transform*> stack{&transform_};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    t->gameObject()->scene_ = -1;
    for (Transform* c : t->children()) stack.push_back(c);
  }
}

void GameObject::DestroyNow() {
  // Children first leave the hierarchy with their parent.
  std::vector<Transform*> kids = transform_.children();
  for (Transform* k : kids) k->gameObject()->DestroyNow();
  destroyed_ = true;
  if (activeInHierarchy_) {
    activeInHierarchy_ = false;
    for (auto& c : components_) c->RefreshActive();
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (c->enabled_ && c->awoken_ && !c->destroying_) c->OnDisable();
    }
  }
  // The size is read each turn, so components added by OnDisable or OnDestroy are marked too. The
  // object is inactive by now, so Attach does not wake them and they get no OnDestroy.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    c->StopAllCoroutines();
    // Flagged before OnDestroy, so the component counts as inactive inside the hook and cannot
    // start coroutines there.
    if (c->awoken_ && !c->destroying_) { c->destroying_ = true; c->RefreshActive(); c->OnDestroy(); }
    c->destroying_ = true;
    c->RefreshActive();
  }
  transform_.DetachAllForDestroy();
  ForgetLookups();
  components_.clear();  // component destructors unregister themselves
  Runtime::UnregisterObject(this);  // compacted by Runtime
  delete this;
}

void GameObject::RemoveComponentNow(Component* c) {
  auto it = std::find_if(components_.begin(), components_.end(), [&](auto& p) { return p.get() == c; });
  if (it == components_.end()) return;
  if (activeInHierarchy_ && c->enabled_ && c->awoken_ && !c->destroying_) c->OnDisable();
  c->StopAllCoroutines();
  if (c->awoken_ && !c->destroying_) { c->destroying_ = true; c->RefreshActive(); c->OnDestroy(); }
  // OnDestroy may have changed the list.
  it = std::find_if(components_.begin(), components_.end(), [&](auto& p) { return p.get() == c; });
  if (it != components_.end()) {
    ForgetLookups();
    components_.erase(it);
    ForgetLookups();  // a destructor may have asked again while it went
  }
}

namespace {
// For "a/b" on an object b: "b" matches, the path shrinks to "a" and the parent is tested next.
// Ancestors above a are not checked, so the path need not begin at a root.
bool MatchesPath(GameObject* g, std::string_view path) {
  // "a/b/c": the object is named c and its ancestors b then a.
  Transform* t = &g->transform();
  while (true) {
    size_t slash = path.rfind('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!t || t->gameObject()->name != last) return false;
    if (slash == std::string_view::npos) return true;
    path = path.substr(0, slash);
    t = t->parent();
  }
}
}  // namespace

// Of several matches the first in list order wins; inactive objects are not found.
GameObject* GameObject::Find(std::string_view nameOrPath) {
  for (GameObject* g : Runtime::Objects())
    if (g && !g->destroyed_ && g->activeInHierarchy_ && MatchesPath(g, nameOrPath)) return g;
  return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  for (GameObject* g : Runtime::Objects())
    if (g && !g->destroyed_ && g->activeInHierarchy_ && g->tag == tag) return g;
  return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  for (GameObject* g : Runtime::Objects())
    if (g && !g->destroyed_ && g->activeInHierarchy_ && g->tag == tag) out.push_back(g);
  return out;
}

std::vector<GameObject*> GameObject::All() {
  const std::vector<GameObject*>& objects = Runtime::Objects();
  // Sized once: growing by doubling copied a large world's list a dozen times
  // a call. Destroyed objects already left the list: no object is touched.
  std::vector<GameObject*> out;
  out.reserve(objects.size());
  for (GameObject* g : objects) if (g) out.push_back(g);
  return out;
}

void Destroy(GameObject* obj, float delay) {
  if (!obj || obj->destroyed_) return;
  if (delay > 0) {
    // A handle, since the object may be gone before the timer fires. Nothing is marked until then,
    // so look-ups can still find it.
    Handle<GameObject> h(obj);
    Timers::After(delay, [h] { if (auto* g = h.Get()) Destroy(g, 0); });
    return;
  }
  // Marked now, and out of the live list, so that look-ups skip it for the
  // rest of the frame (GameObject::All then reads the list alone).
  std::vector<Transform*> stack{&obj->transform()};
  // The whole subtree is marked, so a later Destroy on a child returns at once and does not queue
  // it again.
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    t->gameObject()->destroyed_ = true;
    Runtime::UnregisterObject(t->gameObject());
    for (Transform* c : t->children()) stack.push_back(c);
  }
  // Only the top is queued, since DestroyNow takes the children. activeInHierarchy_ is left as it
  // was, so OnDisable can still run there.
  Runtime::QueueDestroy(obj);
}

void Destroy(Component* c, float delay) {
  if (!c) return;
  if (delay > 0) {
    Handle<Component> h(c);
    Timers::After(delay, [h] { if (auto* x = h.Get()) Destroy(x, 0); });
    return;
  }
  Runtime::QueueDestroy(c);
}

void DontDestroyOnLoad(GameObject* obj) {
  if (!obj) return;
  if (obj->transform().parent()) {
    Log::Warn("DontDestroyOnLoad: \"{}\" is not a root object; its root is kept instead", obj->name);
    // Children share their parent's scene, so a child is not kept without its root.
    obj = obj->transform().root()->gameObject();
  }
  obj->MarkPersistent();
}

}  // namespace yishou
