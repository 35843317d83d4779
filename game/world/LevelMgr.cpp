#include "game/world/LevelMgr.h"

#include <algorithm>
#include <chrono>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "game/data/PrefKeys.h"
#include "game/host/BatteryManager.h"
#include "game/services/MusicManager.h"

namespace yishou {

double Stopwatch::Now() {
  if (clock) return clock();
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

namespace {
// A beast, a reincarnation, or rows the store could not read.
bool HoldsProgress() {
  if (PlayerPrefs::Incomplete()) return true;
  for (const char* key : {keys::isHaveRole.name, keys::isFirstGame.name, keys::lv.name, keys::monsterId.name})
    if (PlayerPrefs::HasKey(key)) return true;
  return false;
}
}  // namespace

void LevelMgr::Awake() {
  MonoSigleton<LevelMgr>::Awake();
  if (Read(keys::ClearDat) == 0) {
    // The one-time erase is for a fresh install; a store that holds a beast
    // (or that could not be read in full) is somebody's progress and stays.
    if (HoldsProgress()) Log::Warn("LevelMgr: \"ClearDat\" is unset but the store holds progress; not erasing it");
    else PlayerPrefs::DeleteAll();
    Write(keys::ClearDat, 1);
    PlayerPrefs::Save();
  }
  // One handler for every load (the notification has no way to unregister,
  // so registering per load would run the handler once more each time).
  SceneManager::OnSceneLoaded([self = Handle<LevelMgr>(this)](int scene) {
    if (LevelMgr* m = self.Get()) m->CallBack(scene);
  });
}

void LevelMgr::Start() {
  if (GameObject* loading = GameObject::Find("Init/Loading")) {
    image = loading->GetComponent<ui::Image>();
    DontDestroyOnLoad(loading->transform().root()->gameObject());
  }
  if (!image) Log::Warn("LevelMgr: no fade overlay at \"Init/Loading\"");
  // A start-up scene with nothing of its own on screen goes to the menu at
  // once: fading out a blank screen only delays the first press by a second.
  const int here = SceneManager::activeSceneIndex();
  const auto all = GameObject::All();
  const bool empty = std::none_of(all.begin(), all.end(), [here](GameObject* g) {
    return g->scene() == here && g->activeInHierarchy();
  });
  // A tool scene asked for at start (the host test) comes up as it is.
  if (firstScene != 1 && SceneManager::HasScene(firstScene)) {
    LoadWithoutFade(firstScene, firstScene);
    return;
  }
  if (!empty || TargetIndex(1, SceneCount()) < 0) {
    LoadScene(1);
    return;
  }
  LoadWithoutFade(1, TargetIndex(1, SceneCount()));
}

void LevelMgr::LoadWithoutFade(int lv, int buildIndex) {
  loading_ = true;
  loadingSince_ = Time::realtimeSinceStartup;
  tmpLv = lv;
  sw.Restart();
  SceneManager::LoadSceneAsync(buildIndex);
}

void LevelMgr::SetColorAlpha(float alpha) {
  ui::Image* img = image.Get();
  if (!img) return;
  img->color.a = std::clamp(alpha, 0.f, 1.f);
  // The story and tip on the cover show with it, on their own dark bands,
  // and are whole by half-way so they are read on the bands, not the world.
  if (Transform* texts = img->transform().Find("LoadingPanel")) {
    MyTools::SetActive(texts, img->color.a > 0);
    if (auto* group = texts->gameObject()->GetComponent<ui::CanvasGroup>()) group->alpha = std::min(1.f, 2 * img->color.a);
  }
}

int LevelMgr::SceneCount() {
  int n = 0;
  while (SceneManager::HasScene(n)) ++n;
  return n;
}

int LevelMgr::TargetIndex(int lv, int sceneCount) {
  if (sceneCount < 2) return -1;
  const int m = sceneCount - 1;
  const int index = ((lv % m) + m) % m;  // a negative level still maps inside the build
  return index == 0 ? sceneCount - 1 : index;
}

void LevelMgr::LoadScene(int lv) {
  // A second request while one is fading or loading would load twice (a
  // double press of a start button): the first one wins.
  if (loading_ && Time::realtimeSinceStartup - loadingSince_ < kStuckSeconds) {
    Log::Info("LevelMgr: a scene change is under way; the request for {} is ignored", lv);
    return;
  }
  loading_ = true;
  loadingSince_ = Time::realtimeSinceStartup;
  SetColorAlpha(0);
  tmpLv = lv;
  // Unscaled: a load asked for while the game is paused still goes through.
  Tween::FromTo([self = Handle<LevelMgr>(this)](float a) { if (self) self->SetColorAlpha(a); }, 0, 1, kFadeTime)
      .SetEase(Ease::Linear)
      .SetUpdate(true)
      .SetTarget(this)
      .OnComplete([self = Handle<LevelMgr>(this), lv] {
        LevelMgr* m = self.Get();
        if (!m) return;
        int target = TargetIndex(lv, SceneCount());
        if (target < 0) {
          Log::Error("LevelMgr: cannot load level {} with {} scenes", lv, SceneCount());
          m->loading_ = false;
          return;
        }
        m->sw.Restart();
        SceneManager::LoadSceneAsync(target);
      });
}

void LevelMgr::CallBack(int scene, int) {
  loading_ = false;
  if (scene == 2) MusicManager::PlayMusic(Music::WorldTheme);
  else if (scene == 1) MusicManager::PlayMusic(Music::MenuTheme);
  SetColorAlpha(1);
  Tween::FromTo([self = Handle<LevelMgr>(this)](float a) { if (self) self->SetColorAlpha(a); }, 1, 0, kFadeTime)
      .SetEase(Ease::Linear)
      .SetUpdate(true)
      .SetTarget(this);
  LoadTime = "加载: " + std::to_string(sw.ElapsedMilliseconds()) + " ms";
  sw.Stop();
  // The developer overlay shows it; the overlay's manager sits below the loader.
  if (BatteryManager::Exists()) BatteryManager::Instance()->total = LoadTime;
}

}  // namespace yishou
