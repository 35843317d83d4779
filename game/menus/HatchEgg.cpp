/*
 * Switches egg models on and off, turns the sky, and rocks a hatching egg with an endless tween.
 * DOPlay and DOPause form a pair around the saved rest rotation, and disabling the component also
 * ends the rocking.
 */
#include "game/menus/HatchEgg.h"

#include "engine/core/Time.h"
#include "engine/tween/Tween.h"

namespace yishou {

void HatchEgg::ShowEgg(int index) {
  // An index outside the list hides all the eggs.
  for (int i = 0; i < eggCount(); ++i)
    if (GameObject* egg = Eggs[i].Get()) egg->SetActive(i == index);
}

void HatchEgg::ShowOrNot(bool isShow) {
  for (auto& h : Eggs)
    if (GameObject* egg = h.Get()) egg->SetActive(isShow);
}

void HatchEgg::FixedUpdate() {
  v += Time::fixedDeltaTime;
  if (v >= 360) v = 0;
  if (skybox) skybox->SetFloat("_Rotation", v);
}

void EggAnimation::DOPlay() {
  if (playing_) return;
  playing_ = true;
  // Saved only when rocking starts; the guard above keeps a second call from storing a tilted pose
  // as rest.
  rest_ = transform().localRotation();
  Tween::Custom(
      {}, [h = Handle<EggAnimation>(this)](float p) {
        if (EggAnimation* a = h.Get()) a->Tilt(-a->angle + 2 * a->angle * p);
      },
      period)
      .SetEase(Ease::InOutQuad)
      .SetLoops(-1, LoopType::Yoyo)
      .SetTarget(this);
}

void EggAnimation::Tilt(float degrees) { transform().SetLocalRotation(rest_ * Euler({0, 0, degrees})); }

void EggAnimation::DOPause() {
  if (!playing_) return;
  playing_ = false;
  // Killed before the rotation is restored, so no later step tilts the egg again.
  Tweens::Kill(this);
  transform().SetLocalRotation(rest_);
}

void EggAnimation::OnDisable() { DOPause(); }

}  // namespace yishou
