// One claw: its fall, its ring on the ground, its deadly touch and its landing.
#include "game/enemies/Trap.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tween.h"
#include "game/data/SharedTools.h"
#include "game/effects/EggHpPanel.h"
#include "game/enemies/Prey.h"
#include "game/services/MusicManager.h"

namespace yishou {

Trap* Trap::Of(GameObject* go) { return go ? go->GetComponentInParent<Trap>() : nullptr; }

void Trap::ShowHit(float damage) {
  const float maxHp = Body().MaxHp();
  // The bar takes a fraction, not points: 5000 damage against 999999 is about 0.005. The test on
  // maxHp avoids a division by zero.
  if (auto* bar = headHPPanel ? headHPPanel->GetComponent<EggHpPanel>() : nullptr) bar->ShowEnemyInfo(maxHp > 0 ? damage / maxHp : 0);
}

// Attached on first use and kept in body_, so a caller gets a body even before Awake has run.
rules::Health& Trap::Body() {
  if (!body_) {
    // Worn down like the egg, but a skill zone's rate does not reach it; a
    // broken claw lies with the dead.
    rules::HitRules r;
    r.strikerDefence = true;
    r.zoneRate = false;
    r.deadLayer = LayerMask::NameToLayer("EnemyDie");
    body_ = &rules::Health::Attach(*this, r, &Trap::ShowHit);
    body_->Own(999999, 999999);
  }
  return *body_.Get();
}

// Called for its side effect: the health component is on the claw before anything strikes it.
void Trap::Awake() { Body(); }

namespace {
// A function-local static is built on first call, so it does not depend on the initialisation
// order of other files.
Registry<Trap>& Claws() {
  static Registry<Trap> claws;
  return claws;
}
}  // namespace

std::vector<Trap*> Trap::All() { return Claws().Live(); }

void Trap::Start() {
  Claws().Add(this);
  if (Rigidbody* rb = rigidbody.Get()) rb->useGravity = true;
  if (auto* bar = headHPPanel ? headHPPanel->GetComponent<EggHpPanel>() : nullptr) bar->InitData("龙爪");
  Prey* pc = Prey::Current();
  // Without a ring template or a player only the ring is skipped; the claw still falls.
  if (!HandArea || !pc) return;
  // The ring marks where the player stood when the claw started and does not follow. It grows from
  // scale 0.3 to 10 in 3 s, then stays about 2 s more until destroyed.
  if (GameObject* ring = Instantiate(HandArea, pc->transform().position(), glm::quat(1, 0, 0, 0))) {
    ring->transform().SetLocalScale(glm::vec3(0.3f));
    DOScale(ring->transform(), 10.f, 3);
    Destroy(ring, 5);
  }
}

void Trap::OnTriggerEnter(Collider& other) {
  GameObject* go = other.gameObject();
  // isDown decides the outcome by order of contact: touching the player before the ground kills,
  // touching afterwards does nothing.
  if (go->CompareTag("Player") && !isDown) {
    MusicManager::PlaySound(Sound::HeavyThud);
    Prey* pc = Prey::Current();
    if (pc && !pc->isDie) {
      CameraEffects::Shake(1.2f, 20, 2);
      // A falling claw kills, protected or not.
      Transform& t = transform();
      rules::Hit claw{.source = rules::HitSource::Claw, .exact = 999999.f};
      claw.bloodAt = t.position() + t.forward() + glm::vec3(0, 1, 0);
      if (rules::Health* beast = rules::Health::Beast()) rules::Strike(*beast, claw);
    }
  }
  if (go->name == "Terrain") {
    isDown = true;
    MusicManager::PlaySound(Sound::HeavyThud);
    CameraEffects::Shake(1.2f, 20, 2);
    if (Rigidbody* rb = rigidbody.Get()) {
      // Kinematic, so forces and collisions no longer move the claw and it rests where it landed.
      rb->isKinematic = true;
      rb->useGravity = false;
      rb->SetVelocity(glm::vec3(0));
    }
    MyTools::SetActive(SmokeEffect.Get(), true);
  }
}

}  // namespace yishou
