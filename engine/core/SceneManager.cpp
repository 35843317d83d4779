/*
 * Keeps a table of scene builders and switches between them, either at once or through a single
 * pending request that the frame loop picks up after its end-of-frame destroys. Both ways go
 * through LoadScene, which runs the unload callbacks, destroys the old objects, sets the active
 * index, then runs the builder and the loaded callbacks. All of it shares one static State.
 */
#include "engine/core/SceneManager.h"

#include <map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace yishou {
namespace {
struct Entry {
  std::string name;
  SceneManager::Builder builder;
};
struct State {
  std::map<int, Entry> scenes;
  int active = 0;
  std::shared_ptr<AsyncOperation> pending;
  int64_t pendingFrame = 0;
  std::vector<std::function<void(int)>> loaded, unloading;
};
State& S() { static State s; return s; }
}  // namespace

void SceneManager::Register(int index, std::string name, Builder builder) {
  S().scenes[index] = Entry{std::move(name), std::move(builder)};
}

bool SceneManager::HasScene(int index) { return S().scenes.count(index) > 0; }
int SceneManager::activeSceneIndex() { return S().active; }
std::string SceneManager::activeSceneName() {
  auto it = S().scenes.find(S().active);
  return it == S().scenes.end() ? std::string() : it->second.name;
}
int SceneManager::CreationScene() { return S().active; }
void SceneManager::OnSceneLoaded(std::function<void(int)> fn) { S().loaded.push_back(std::move(fn)); }
void SceneManager::OnBeforeUnload(std::function<void(int)> fn) { S().unloading.push_back(std::move(fn)); }

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int index) {
  auto op = std::make_shared<AsyncOperation>();
  op->buildIndex = index;
  if (!HasScene(index)) {
    Log::Error("LoadSceneAsync: no scene with build index {}", index);
    // Already done, so a caller waiting on isDone does not wait forever; progress stays 0.
    op->isDone = true;
    return op;
  }
  if (S().pending) Log::Warn("LoadSceneAsync: scene {} replaces pending load of {}", index, S().pending->buildIndex);
  // There is one slot: a newer request takes it, and the replaced one is not run.
  S().pending = op;
  return op;
}

void SceneManager::LoadScene(int index) {
  auto& s = S();
  auto it = s.scenes.find(index);
  if (it == s.scenes.end()) {
    Log::Error("LoadScene: no scene with build index {}", index);
    return;
  }
  int old = s.active;
  // Iterates over a copy, so a callback may register another without upsetting the loop; the new
  // one first runs at the next load.
  for (auto& fn : std::vector(s.unloading)) fn(old);
  // Destroy every object of the outgoing scenes; survivors keep scene -1.
  for (GameObject* g : GameObject::All())
    if (g->scene() != -1 && !g->transform().parent()) Destroy(g);
  // The old objects must go before the builder runs, or both scenes would exist together.
  Runtime::FlushDestroys();
  // Set before the builder, so CreationScene already gives the new index while it runs.
  s.active = index;
  Log::Info("scene {} \"{}\" loading", index, it->second.name);
  if (it->second.builder) it->second.builder();
  for (auto& fn : std::vector(s.loaded)) fn(index);
}

void SceneManager::ProcessPendingLoad() {
  // Emptying the slot first lets a builder or callback request another load, which then waits for
  // the next frame's end.
  auto op = std::move(S().pending);
  if (!op) return;
  LoadScene(op->buildIndex);
  op->progress = 1;
  op->isDone = true;
}

void SceneManager::Reset(bool clearRegistry) {
  auto& s = S();
  s.pending.reset();
  s.active = 0;
  if (clearRegistry) {
    s.scenes.clear();
    s.loaded.clear();
    s.unloading.clear();
  }
}

}  // namespace yishou
