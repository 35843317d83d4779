// One claw: its fall, its ring on the ground, its deadly touch and its landing.
#include "game/enemies/Trap.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tween.h"
#include "game/data/EffectTable.h"
#include "game/data/SharedTools.h"
#include "game/effects/EggHpPanel.h"
#include "game/enemies/Prey.h"
#include "game/services/MusicManager.h"

namespace yishou {

Trap* Trap::Of(GameObject* go) { return go ? go->GetComponentInParent<Trap>() : nullptr; }

void Trap::ShowHit(float damage) {
  if (auto* bar = headHPPanel ? headHPPanel->GetComponent<EggHpPanel>() : nullptr) bar->ShowEnemyInfo(maxhp > 0 ? damage / maxhp : 0);
}

namespace {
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
  hp = maxhp = 999999;
  Prey* pc = Prey::Current();
  if (!HandArea || !pc) return;
  if (GameObject* ring = Instantiate(HandArea, pc->transform().position(), glm::quat(1, 0, 0, 0))) {
    ring->transform().SetLocalScale(glm::vec3(0.3f));
    DOScale(ring->transform(), 10.f, 3);
    Destroy(ring, 5);
  }
}

void Trap::OnTriggerEnter(Collider& other) {
  GameObject* go = other.gameObject();
  if (go->CompareTag("Player") && !isDown) {
    MusicManager::PlaySound(Sound::HeavyThud);
    Prey* pc = Prey::Current();
    if (pc && !pc->isDie) {
      CameraEffects::Shake(1.2f, 20, 2);
      if (auto path = EffectTable::Instance().GetEffect(EffectType::Blood))
        if (auto prefab = Resources::Load(*path)) {
          Transform& t = transform();
          if (GameObject* fx = Instantiate(prefab, t.position() + t.forward() + glm::vec3(0, 1, 0), glm::quat(1, 0, 0, 0)))
            Destroy(fx, 2);
        }
      pc->UpdatePlayerHp(999999);  // a falling claw kills, invincible or not
    }
  }
  if (go->name == "Terrain") {
    isDown = true;
    MusicManager::PlaySound(Sound::HeavyThud);
    CameraEffects::Shake(1.2f, 20, 2);
    if (Rigidbody* rb = rigidbody.Get()) {
      rb->isKinematic = true;
      rb->useGravity = false;
      rb->SetVelocity(glm::vec3(0));
    }
    MyTools::SetActive(SmokeEffect.Get(), true);
  }
}

}  // namespace yishou
