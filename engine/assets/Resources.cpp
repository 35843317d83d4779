/*
 * Keeps a process-wide table of object factories by path and builds objects from them. Register
 * fills the table, Load hands out a shared template and Instantiate runs its factory, so
 * registration must come before loading.
 */
#include "engine/assets/Resources.h"

#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace yishou {
namespace {
std::map<std::string, PrefabPtr>& Table() {
  static std::map<std::string, PrefabPtr> t;
  return t;
}
}  // namespace

void Resources::Register(const std::string& path, std::function<GameObject*(GameObject*)> build) {
  // Registering a path again replaces its entry, but holders of the earlier pointer keep the old
  // template alive.
  Table()[path] = std::make_shared<Prefab>(Prefab{path, std::move(build)});
}

PrefabPtr Resources::Load(const std::string& path) {
  auto it = Table().find(path);
  if (it == Table().end()) {
    Log::Error("Resources.Load: nothing at \"{}\"", path);
    return nullptr;
  }
  return it->second;
}

bool Resources::Has(const std::string& path) { return Table().count(path) > 0; }
void Resources::Clear() { Table().clear(); }

GameObject* Instantiate(const PrefabPtr& prefab, GameObject* parent) {
  if (!prefab || !prefab->build) {
    Log::Error("Instantiate: empty template");
    return nullptr;
  }
  GameObject* g = prefab->build(parent);
  // A factory may ignore the parent it was given, so the object is attached here unless it already
  // hangs there.
  if (g && parent && g->transform().parent() != &parent->transform()) g->transform().SetParent(&parent->transform(), false);
  return g;
}

GameObject* Instantiate(const PrefabPtr& prefab, const glm::vec3& position, const glm::quat& rotation,
                        GameObject* parent) {
  GameObject* g = Instantiate(prefab, parent);
  if (g) {
    // Placement follows the build and the attachment, so it overrides whatever pose the factory
    // set.
    g->transform().SetPosition(position);
    g->transform().SetRotation(rotation);
  }
  return g;
}

}  // namespace yishou
