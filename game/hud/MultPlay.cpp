#include "game/hud/MultPlay.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/data/PlayerTable.h"
#include "game/data/SharedTools.h"
#include "game/player/PlayerCtrl.h"

namespace yishou {

void MultPlay::OnEnable() {
  if (SkillCounts.size() < 3) {
    Log::Warn("MultPlay \"{}\": needs three stages, has {}", name(), SkillCounts.size());
    return;
  }
  SetStage(0, true);
  if (PlayerTable::Instance().monsterId.get() != int(MonsterId::玄武)) StartCoroutine(Stages());
  else DamagePulses();
}

void MultPlay::SetStage(size_t i, bool on) {
  if (GameObject* stage = SkillCounts[i].Get()) stage->SetActive(on);
}

Routine MultPlay::Stages() {
  // Times count from the moment the effect was shown, so waits do not drift.
  const double shown = Time::time;
  co_await Wait(shown + interval - Time::time);
  SetStage(1, true);
  co_await Wait(shown + 2 * interval - Time::time);
  SetStage(2, true);
  co_await Wait(shown + 2 * interval + 2 - Time::time);
  for (size_t i = 0; i < 3; ++i) SetStage(i, false);
}

void MultPlay::DamagePulses() {
  // Delayed calls rather than a routine: the player must get its locomotion
  // back even when the effect is gone before the end.
  Handle<GameObject> stage = SkillCounts[0];
  for (float at : {0.8f, 1.8f, 2.8f, 3.8f, 4.8f, 5.8f})
    TimeManager::DelayCallBack(at, [stage] {
      if (stage && skillDamageCheckHook) skillDamageCheckHook(stage.Get(), 5);
    });
  // Back to the locomotion blend through the player, which knows each model's name for it.
  TimeManager::DelayCallBack(7, [] {
    if (PlayerCtrl* p = PlayerCtrl::Instance()) p->PlayAnim("Blend Tree");
  });
}

}  // namespace yishou
