// Scenes by build index. A scene is built by code (a registered builder)
// rather than read from a file; loading destroys every object that does not
// survive loads, then runs the builder and the loaded notifications.
// LoadSceneAsync finishes at the end of a later frame, never inside the call.
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace yishou {

struct AsyncOperation {
  float progress = 0;  // 0 while waiting, 1 once the scene is active
  bool isDone = false;
  int buildIndex = -1;
};

class SceneManager {
 public:
  using Builder = std::function<void()>;
  static void Register(int buildIndex, std::string name, Builder builder);
  static bool HasScene(int buildIndex);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  static void LoadScene(int buildIndex);  // immediate; for start-up and tests
  static int activeSceneIndex();
  static std::string activeSceneName();
  static void OnSceneLoaded(std::function<void(int)> fn);     // every load, after the builder
  static void OnBeforeUnload(std::function<void(int)> fn);    // before objects are destroyed

  // --- used by GameObject::Create and the frame loop ---
  static int CreationScene();
  static void ProcessPendingLoad();
  static void Reset(bool clearRegistry);
};

}  // namespace yishou
