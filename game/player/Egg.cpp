/*
 * Takes an egg from its fall to its breaking. Start gives it gravity and hit points, touching the
 * terrain freezes it in place, and damage comes back through OnHit, which drives the panel and the
 * wobble.
 */
#include "game/player/Egg.h"

#include "engine/core/Registry.h"
#include "engine/physics/Physics.h"
#include "game/data/PlayerTable.h"
#include "game/data/SharedTools.h"
#include "game/effects/EggHpPanel.h"
#include "game/services/MusicManager.h"
#include "game/player/PlayerView.h"

namespace yishou {

namespace {
Registry<Egg>& Started() {
  static Registry<Egg> eggs;
  return eggs;
}
}  // namespace

std::vector<Egg*> Egg::All() { return Started().Live(); }

rules::Health& Egg::Body() {
  // Attached on first call, so a caller arriving before Awake gets the same component.
  if (!body_) {
    // Worn down by the beast's attack less its own defence; broken, it lies
    // on "EggDie" to be eaten.
    rules::HitRules r;
    r.strikerDefence = true;
    r.deadLayer = LayerMask::NameToLayer("EggDie");
    body_ = &rules::Health::Attach(*this, r, &Egg::OnHit);
  }
  return *body_.Get();
}

void Egg::Awake() { Body(); }

void Egg::Start() {
  Started().Add(this);
  if (Rigidbody* rb = rigidbody.Get()) rb->useGravity = true;
  if (auto* panel = headHPPanel ? headHPPanel->GetComponent<EggHpPanel>() : nullptr) panel->InitData(Eggname);
  // Read once: an attack of 25 gives 100 points, full from the start.
  const float full = 4 * float(PlayerTable::Instance().atkValue);
  Body().Own(full, full);
}

void Egg::OnHit(float damage) {
  const float maxHp = Body().MaxHp();
  // The panel gets a share of the maximum: 25 damage out of 100 passes 0.25.
  if (auto* panel = headHPPanel ? headHPPanel->GetComponent<EggHpPanel>() : nullptr)
    panel->ShowEnemyInfo(maxHp > 0 ? damage / maxHp : 0);
  MyTools::SetActive(HatchEffect.Get(), true);
  PlayShake();
}

void Egg::OnTriggerEnter(Collider& other) {
  if (other.gameObject()->name != "Terrain") return;
  MusicManager::PlaySound(Sound::HeavyThud);
  player_view::ShakeCamera(0.8f, 15, 1.2f);
  if (Rigidbody* rb = rigidbody.Get()) {
    // The collider is only a trigger, so nothing solid would stop the fall.
    rb->isKinematic = true;
    rb->useGravity = false;
  }
  MyTools::SetActive(SmokeEffect.Get(), true);
}

void Egg::PlayShake() {
  // Resuming a live tween keeps repeated hits from stacking endless loops.
  if (tweenAnimation.IsActive()) {
    tweenAnimation.Play();
    return;
  }
  tweenAnimation = DOLocalRotate(transform(), {0, 0, 8}, 0.08f).SetLoops(-1, LoopType::Yoyo);
}

void Egg::PauseShake() { tweenAnimation.Pause(); }

}  // namespace yishou
