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

void Egg::Start() {
  Started().Add(this);
  if (Rigidbody* rb = rigidbody.Get()) rb->useGravity = true;
  if (auto* panel = headHPPanel ? headHPPanel->GetComponent<EggHpPanel>() : nullptr) panel->InitData(Eggname);
  hp = maxhp = 4 * float(PlayerTable::Instance().atkValue);
}

void Egg::OnTriggerEnter(Collider& other) {
  if (other.gameObject()->name != "Terrain") return;
  MusicManager::PlaySound(Sound::HeavyThud);
  player_view::ShakeCamera(0.8f, 15, 1.2f);
  if (Rigidbody* rb = rigidbody.Get()) {
    rb->isKinematic = true;
    rb->useGravity = false;
  }
  MyTools::SetActive(SmokeEffect.Get(), true);
}

void Egg::PlayShake() {
  if (tweenAnimation.IsActive()) {
    tweenAnimation.Play();
    return;
  }
  tweenAnimation = DOLocalRotate(transform(), {0, 0, 8}, 0.08f).SetLoops(-1, LoopType::Yoyo);
}

void Egg::PauseShake() { tweenAnimation.Pause(); }

}  // namespace yishou
