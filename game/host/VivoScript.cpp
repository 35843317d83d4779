/*
 * Start compares the stored day with today to decide whether btn1 shows; open stores today once
 * the game-centre callback runs.
 */
#include "game/host/VivoScript.h"

#include <ctime>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/data/PrefKeys.h"
#include "game/host/ADManager.h"

namespace yishou {

int VivoScript::Today() {
  if (dayOfMonth) return dayOfMonth();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_mday;
}

void VivoScript::Start() {
  int recorded = Read(keys::vivo_gamecenter_day);
  Log::Info("=======recourdday:{}", recorded);
  if (GameObject* b = btn1.Get()) b->SetActive(Today() != recorded);
}

void VivoScript::clickbtn() {
  if (GameObject* layer = gamecenterLayer.Get()) layer->SetActive(true);
}

void VivoScript::open() {
  // The view may be gone when the callback runs: the buttons are then skipped, but the toast and
  // the stored day still happen.
  Handle<VivoScript> self(this);
  ADManager::Instance()->enterVivoGameCenter([self] {
    Log::Info(" == enter==");
    VivoScript* v = self.Get();
    if (v && v->btn1) v->btn1->SetActive(false);
    if (v && v->btn2) v->btn2->SetActive(false);
    ADManager::Instance()->androidToast("恭喜获得奖励");
    // The day is read at callback time, so a visit across midnight counts for the new day.
    Write(keys::vivo_gamecenter_day, Today());
  });
}

}  // namespace yishou
