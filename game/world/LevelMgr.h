// The one scene loader: created in the start-up scene, it survives every
// scene change, covers each change with a full-screen fade, starts the
// scene's music once it has arrived and measures how long the load took.
// On its very first run on a device it wipes the preferences store once.
#pragma once
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "game/data/SharedTools.h"

namespace yishou {

// Milliseconds of real (wall-clock) time between Restart and Stop.
class Stopwatch {
 public:
  // The clock in milliseconds; tests put a fake one here.
  static inline std::function<double()> clock;
  static double Now();

  void Reset() { running_ = false; elapsed_ = 0; }
  void Start() { if (!running_) { running_ = true; started_ = Now(); } }
  void Restart() { Reset(); Start(); }
  void Stop() { if (running_) { elapsed_ += Now() - started_; running_ = false; } }
  long ElapsedMilliseconds() const { return long(elapsed_ + (running_ ? Now() - started_ : 0)); }
  bool IsRunning() const { return running_; }

 private:
  bool running_ = false;
  double started_ = 0, elapsed_ = 0;
};

class LevelMgr : public MonoSigleton<LevelMgr> {
 public:
  static constexpr const char* kTypeName = "LevelMgr";
  static constexpr float kFadeTime = 1;

  Stopwatch sw;
  std::string LoadTime;
  Handle<ui::Image> image;  // the fade overlay "Init/Loading"
  int tmpLv = 0;
  // The scene the start-up goes to: the menu, or a tool scene by build index.
  static inline int firstScene = 1;

  void LoadScene(int lv);
  void LoadNextLv(int lv) { LoadScene(lv); }
  void SetColorAlpha(float alpha);
  void CallBack(int scene, int mode = 0);

  // The build index LoadScene(lv) goes to among `sceneCount` scenes: never 0.
  static int TargetIndex(int lv, int sceneCount);
  // Registered scenes by build index 0, 1, ... (the first gap ends the count).
  static int SceneCount();

  void Awake() override;
  void Start() override;

 private:
  void LoadWithoutFade(int lv, int buildIndex);
  // A change is fading or loading; one whose fade never ended (its tween
  // killed) stops blocking after kStuckSeconds.
  bool loading_ = false;
  double loadingSince_ = 0;
  static constexpr double kStuckSeconds = 10;
};

}  // namespace yishou
