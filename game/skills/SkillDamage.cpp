#include "game/skills/SkillDamage.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"
#include "game/data/PlayerTable.h"
#include "game/data/SharedTools.h"
#include "game/enemies/BossAI.h"
#include "game/enemies/EnemyAi.h"
#include "game/player/Egg.h"
#include "game/enemies/Trap.h"
#include "game/rules/Health.h"

namespace yishou {
namespace {

// (attack − defence) × skill damage × [0.85, 1.15] × the strike's rate, with
// the beast's values at the moment of the hit.
rules::Hit SkillHit(float rate) {
  const PlayerTable& t = PlayerTable::Instance();
  return {.source = rules::HitSource::Skill, .atk = t.atkValue, .strikerDef = t.def, .scale = t.skillDamage, .rate = rate};
}

// Takes the first match in query order, or null when nothing carries the tag.
GameObject* FirstTagged(const std::vector<Collider*>& cols, const char* tag) {
  for (Collider* c : cols)
    if (c->gameObject()->CompareTag(tag)) return c->gameObject();
  return nullptr;
}
}  // namespace

void SkillDamage::OnEnable() {
  if (!isDelay) {
    SkillDamageCheck(damageRate);
    return;
  }
  // The zone may be destroyed during the delay; the handle then yields null and no strike happens.
  // damageRate is read when the timer fires, so a change made while waiting counts.
  Handle<SkillDamage> self(this);
  TimeManager::DelayCallBack(delayTime, [self] {
    if (SkillDamage* d = self.Get()) d->SkillDamageCheck(d->damageRate);
  });
}

void SkillDamage::SkillDamageCheck(float count) {
  CheckEnemy(count);
  CheckEgg(count);
  CheckHand(count);
  CheckBoss(count);
}

namespace {
// What every check starts from: the enemies and eggs in the zone, or nothing
// when the zone is empty or its nearest collider is switched off.
std::vector<Collider*> Targets(const SkillDamage& zone) {
  // Claws and bosses are told apart by tag later, so their colliders must sit on one of these two
  // layers to be found.
  std::vector<Collider*> cols =
      Physics::OverlapSphere(zone.transform().position(), zone.SkillArea, LayerMask::GetMask({"Enemy", "Egg"}));
  if (cols.empty() || !cols[0]->gameObject()->activeInHierarchy()) return {};
  return cols;
}
}  // namespace

// Every enemy in the zone, nearest first; a body already down ends the check.
void SkillDamage::CheckEnemy(float count) {
  for (Collider* c : Targets(*this)) {
    if (!c->gameObject()->CompareTag("Enemy")) continue;
    EnemyAi* ai = c->gameObject()->GetComponentInParent<EnemyAi>();
    if (!ai) continue;
    if (!ai->Body().Alive()) return;
    rules::Strike(ai->Body(), SkillHit(count));
  }
}

void SkillDamage::CheckEgg(float count) {
  GameObject* go = FirstTagged(Targets(*this), "Prop");
  if (Egg* egg = go ? go->GetComponentInParent<Egg>() : nullptr) rules::Strike(egg->Body(), SkillHit(count));
}

// The claw's own rules keep the zone's rate off it.
void SkillDamage::CheckHand(float count) {
  GameObject* go = FirstTagged(Targets(*this), "Hand");
  if (Trap* trap = go ? Trap::Of(go) : nullptr) rules::Strike(trap->Body(), SkillHit(count));
}

// One boss a strike: the first collider tagged "Boss".
void SkillDamage::CheckBoss(float count) {
  GameObject* go = FirstTagged(Targets(*this), "Boss");
  if (BossAI* boss = go ? go->GetComponentInParent<BossAI>() : nullptr) rules::Strike(boss->Body(), SkillHit(count));
}

}  // namespace yishou
