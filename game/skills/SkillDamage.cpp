#include "game/skills/SkillDamage.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"
#include "game/data/Events.h"
#include "game/data/PlayerTable.h"
#include "game/data/SharedTools.h"
#include "game/enemies/BossAI.h"
#include "game/enemies/BossAI.h"
#include "game/enemies/Trap.h"
#include "game/enemies/EnemyAi.h"
#include "game/effects/EggHpPanel.h"
#include "game/player/Egg.h"
#include "game/player/PlayerView.h"
#include "game/enemies/Trap.h"
#include "engine/events/EventBus.h"

namespace yishou {
namespace {
const glm::vec4 kYellow{1, 0.92f, 0.016f, 1};

void Shake() { player_view::ShakeCamera(0.2f, 15, 0.5f); }

// (attack − defence) × skill damage × [0.85, 1.15], read at the moment of the hit.
float SkillHit(float def) {
  PlayerTable& t = PlayerTable::Instance();
  return BiteDamage(float(t.atkValue), def) * t.skillDamage;
}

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
  std::vector<Collider*> cols =
      Physics::OverlapSphere(zone.transform().position(), zone.SkillArea, LayerMask::GetMask({"Enemy", "Egg"}));
  if (cols.empty() || !cols[0]->gameObject()->activeInHierarchy()) return {};
  return cols;
}
}  // namespace

void SkillDamage::CheckEnemy(float count) {
  for (Collider* c : Targets(*this)) {
    if (!c->gameObject()->CompareTag("Enemy")) continue;
    EnemyAi* ai = c->gameObject()->GetComponentInParent<EnemyAi>();
    if (!ai) continue;
    if (ai->currentEnemyInfo.hp <= 0) return;
    const float damage = SkillHit(ai->currentEnemyInfo.def) * count;
    ai->UpdateEnemyHp(damage);
    Shake();
    player_view::DamageText(ai->transform().position(), damage, 100, kYellow);
    EventBus::Publish(ev::ShowEnemyInfo, EnemyInfo(ai->currentEnemyInfo), true);
    if (ai->currentEnemyInfo.hp <= 0) ai->gameObject()->layer = LayerMask::NameToLayer("EnemyDie");
    Handle<EnemyAi> target(ai);
    TimeManager::DelayCallBack(5, [target] {
      if (EnemyAi* e = target.Get()) EventBus::Publish(ev::ShowEnemyInfo, EnemyInfo(e->currentEnemyInfo), false);
    });
  }
}

void SkillDamage::CheckEgg(float count) {
  GameObject* go = FirstTagged(Targets(*this), "Prop");
  Egg* egg = go ? go->GetComponentInParent<Egg>() : nullptr;
  if (!egg || egg->hp <= 0) return;
  const float damage = SkillHit(float(PlayerTable::Instance().def)) * count;
  egg->hp -= damage;
  if (auto* panel = egg->headHPPanel ? egg->headHPPanel->GetComponent<EggHpPanel>() : nullptr)
    panel->ShowEnemyInfo(egg->maxhp > 0 ? damage / egg->maxhp : 0);
  Shake();
  MyTools::SetActive(egg->HatchEffect.Get(), true);
  egg->PlayShake();
  player_view::DamageText(egg->transform().position(), damage, 100, kYellow);
  if (egg->hp <= 0) egg->gameObject()->layer = LayerMask::NameToLayer("EggDie");
}

// The zone's multiplier does not reach trap claws: they take one plain skill hit.
void SkillDamage::CheckHand(float) {
  GameObject* go = FirstTagged(Targets(*this), "Hand");
  Trap* trap = go ? Trap::Of(go) : nullptr;
  if (!trap || trap->hp <= 0) return;
  const float damage = SkillHit(float(PlayerTable::Instance().def));
  trap->hp -= damage;
  trap->ShowHit(damage);
  Shake();
  player_view::DamageText(go->transform().position(), damage, 100, kYellow);
  if (trap->hp <= 0) go->layer = LayerMask::NameToLayer("EnemyDie");
}

// One boss a strike: the first collider tagged "Boss".
void SkillDamage::CheckBoss(float count) {
  GameObject* go = FirstTagged(Targets(*this), "Boss");
  BossAI* boss = go ? go->GetComponentInParent<BossAI>() : nullptr;
  if (!boss || boss->currentEnemyInfo.hp <= 0) return;
  const float damage = SkillHit(boss->currentEnemyInfo.def) * count;
  boss->UpdateEnemyHp(damage);
  Shake();
  player_view::DamageText(go->transform().position(), damage, 4, kYellow);
  EventBus::Publish(ev::ShowEnemyInfo, EnemyInfo(boss->currentEnemyInfo), true);
  if (boss->currentEnemyInfo.hp <= 0) go->layer = LayerMask::NameToLayer("EnemyDie");
}

}  // namespace yishou
