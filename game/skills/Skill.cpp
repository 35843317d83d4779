/*
 * Plays one cast of the beast's skill by switching its effect instance on for SkillCD seconds.
 * SetFree places the instance, reports the start to the player controller and arms a timer that
 * runs EndCast, which reports the end and brings the instance home under the skill. The casting_
 * flag spans the two, so that OnDestroy can report the end in the timer's place.
 */
#include "game/skills/Skill.h"

#include "engine/core/Log.h"
#include "game/data/SharedTools.h"
#include "game/player/PlayerCtrl.h"
#include "game/player/PlayerModelCtrl.h"
#include "game/rules/Protection.h"

namespace yishou {

// Exact names pick {forward, up}; other names fall through to {2, 0.5}. For 龙啸破 and a player at
// the origin facing +z, the effect lands at (0, 4, 4).
Skill::Placement Skill::PlacementOf(const std::string& n) {
  if (n == "龙之吐息" || n == "霜落") return {6, 0.5f};
  if (n == "龙啸破") return {4, 4};
  if (n == "冰霜刺击") return {1, 0.5f};
  return {2, 0.5f};
}

bool Skill::KeepsOwnRotation(const std::string& n) { return n == "憾地" || n == "爆裂溅" || n == "震地"; }

void Skill::Awake() {
  if (GameObject* inst = SkillInstance.Get()) inst->SetActive(false);
}

void Skill::SetFree() {
  GameObject* inst = SkillInstance.Get();
  PlayerCtrl* pc = PlayerCtrl::Instance();
  if (!inst || !pc) {
    Log::Warn("Skill \"{}\": cast without {}", SkillName, inst ? "a player" : "a SkillInstance");
    return;
  }
  Handle<Skill> self(this);
  if (isFollow) {
    TimeManager::DelayCallBack(SkillCD, [] {
      if (PlayerCtrl* p = PlayerCtrl::Instance()) p->SkillComplete = true;
    });
    if (SkillName == "熔岩吐息") {
      PlayerModelCtrl* mc = pc->PlayerModel ? pc->PlayerModel->GetComponent<PlayerModelCtrl>() : nullptr;
      if (mc && mc->AtkPos) {
        inst->transform().SetParent(&mc->AtkPos->transform(), false);
        inst->transform().SetLocalPosition(glm::vec3(0));
      }
    }
  } else {
    // Placed before it is shown, so zones that strike at once strike where
    // the effect appears, not at the beast.
    const Transform& player = pc->transform();
    const Placement at = PlacementOf(SkillName);
    // Sharing the player's parent puts both in one local space, so the player's local position and
    // rotation can be used unconverted.
    inst->transform().SetParent(player.parent(), false);
    inst->transform().SetLocalPosition(player.localPosition() + player.forward() * at.forward + glm::vec3(0, at.up, 0));
    if (!KeepsOwnRotation(SkillName)) inst->transform().SetLocalRotation(player.localRotation());
  }
  pc->SkillCastBegan();
  casting_ = true;
  inst->SetActive(true);  // its damage zones act now
  TimeManager::DelayCallBack(SkillCD, [self] {
    if (Skill* s = self.Get()) s->EndCast();
  });
}

void Skill::OnDestroy() {
  if (casting_)
    if (PlayerCtrl* pc = PlayerCtrl::Instance()) pc->SkillCastEnded();
  GameObject* inst = SkillInstance.Get();
  // An instance put out by a cast hangs outside this object and would outlive it; one at home goes
  // with its parent.
  if (inst && !inst->transform().IsChildOf(&transform())) Destroy(inst);
}

void Skill::EndCast() {
  casting_ = false;
  if (PlayerCtrl* pc = PlayerCtrl::Instance()) pc->SkillCastEnded();
  GameObject* inst = SkillInstance.Get();
  if (!inst) return;
  inst->SetActive(false);
  inst->transform().SetParent(&transform(), false);
  inst->transform().SetLocalPosition(glm::vec3(0));
}

}  // namespace yishou
