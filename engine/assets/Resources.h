// The resource folder: templates ("Effect/Smoke") and data assets by path.
// Templates are factories written in game/scenes from content data, so that
// Instantiate builds a fresh object tree instead of cloning live objects.
#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>

namespace yishou {

class GameObject;

struct Prefab {
  std::string path;
  std::function<GameObject*(GameObject* parent)> build;
};
using PrefabPtr = std::shared_ptr<const Prefab>;

struct Resources {
  static void Register(const std::string& path, std::function<GameObject*(GameObject* parent)> build);
  // Null (and one logged error) when nothing is registered under the path.
  static PrefabPtr Load(const std::string& path);
  static bool Has(const std::string& path);
  static void Clear();
};

GameObject* Instantiate(const PrefabPtr& prefab, GameObject* parent = nullptr);
GameObject* Instantiate(const PrefabPtr& prefab, const glm::vec3& position, const glm::quat& rotation,
                        GameObject* parent = nullptr);

}  // namespace yishou
