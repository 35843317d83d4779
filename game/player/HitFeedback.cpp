#include "game/player/HitFeedback.h"

#include "engine/assets/Resources.h"
#include "engine/events/EventBus.h"
#include "game/data/EffectTable.h"
#include "game/data/EnemyTable.h"
#include "game/data/Events.h"
#include "game/data/SharedTools.h"
#include "game/player/PlayerView.h"
#include "game/rules/Health.h"

namespace yishou::player_view {
namespace {

using rules::HitSource;

void Blood(const glm::vec3& at) {
  auto path = EffectTable::Instance().GetEffect(EffectType::Blood);
  if (!path || !Resources::Has(*path)) return;
  if (GameObject* fx = Instantiate(Resources::Load(*path), at, glm::quat(1, 0, 0, 0))) Destroy(fx, 2);  // a splash; nothing else owns it
}

// The HUD's card of the enemy or boss just hit; an enemy's hides 5 s later.
void ShowCard(rules::Health& target) {
  EnemyInfo* info = target.Record();
  if (!info || target.rules.card == rules::HitRules::Card::None) return;
  EventBus::Publish(ev::ShowEnemyInfo{EnemyInfo(*info), true});
  if (target.rules.card != rules::HitRules::Card::Enemy) return;
  Handle<rules::Health> body(&target);
  TimeManager::DelayCallBack(5, [body] {
    if (rules::Health* h = body.Get(); h && h->Record())
      EventBus::Publish(ev::ShowEnemyInfo{EnemyInfo(*h->Record()), false});
  });
}

void OnHit(rules::Health& target, const rules::Hit& hit, const rules::HitReport& report) {
  if (hit.bloodAt) Blood(*hit.bloodAt);
  const bool byBeast = hit.source == HitSource::Bite || hit.source == HitSource::Skill || hit.source == HitSource::Sweep;
  if (!byBeast) return;  // the beast's own flinch and flash are its body's reaction
  // The sweep swallows without a jolt or a card; bites are white, skills yellow.
  if (hit.source != HitSource::Sweep) ShakeCamera(0.2f, 15, 0.5f);
  const glm::vec4 colour = hit.source == HitSource::Skill ? glm::vec4(1, 0.92f, 0.016f, 1) : glm::vec4(1);
  DamageText(target.transform().position(), report.damage, target.rules.textSize, colour);
  if (hit.source != HitSource::Sweep) ShowCard(target);
}

}  // namespace

void InstallHitFeedback() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  rules::HitHooks::Add(OnHit);
}

}  // namespace yishou::player_view
