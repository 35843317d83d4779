// Small utilities many subsystems call: the delayed call, the persistent
// single-instance base, vectors in the preferences store, the activity toggle.
#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace yishou {

struct TimeManager {
  // Runs `callBack` once on the main thread `delay` seconds of game time from
  // now, never inside this call. It cannot be cancelled: callers that may be
  // gone by then hold a Handle and check it.
  static void DelayCallBack(float delay, std::function<void()> callBack);
};

// T registers itself as the single instance when it wakes and survives scene
// loads; Instance() makes an object named T::kTypeName when there is none.
template <class T>
class MonoSigleton : public Component {
 public:
  static T* Instance() {
    if (T* t = instance_.Get()) return t;
    GameObject* g = GameObject::Create(T::kTypeName);
    DontDestroyOnLoad(g);
    return g->AddComponent<T>();
  }
  static bool Exists() { return bool(instance_); }

 protected:
  void Awake() override {
    instance_ = Handle<T>(static_cast<T*>(this));
    GameObject* root = transform().root()->gameObject();
    DontDestroyOnLoad(root);
  }

 private:
  static inline Handle<T> instance_;
};

struct PlayerPrefsTool {
  static void SetVector3(const std::string& key, const glm::vec3& v);
  static glm::vec3 GetVector3(const std::string& key);
};

// One way to write a level on every card and label ("等级 12", "Lv 12" in
// English), and hit points in whole numbers ("68/83"; a living body never
// reads 0).
std::string LevelText(int lv);
// A span of levels in the same words ("等级 1–5"; one level reads as LevelText).
std::string LevelRangeText(int lo, int hi);
std::string HpText(float hp, float maxHp);

// The volume of the world's sounds (bites, steps, creatures): the tuning
// value times the player's sound volume, 0 while sound is muted.
float EffectsVolume();

struct MyTools {
  // Changes the activity only when the hierarchy activity differs.
  static void SetActive(GameObject* obj, bool active);
  static void SetActive(Transform* t, bool active);
};

}  // namespace yishou
