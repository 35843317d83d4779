/*
 * Spawns a ripple under a pressed button and runs two tweens of equal length on it, one for scale
 * and one for alpha. InstallOnEveryButton sets one shared hook, which gives a button its BtnWave
 * at the first press and then calls PlayAni. The end of the alpha tween destroys the ripple.
 */
#include "game/effects/BtnWave.h"

#include <algorithm>

#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Widgets.h"

namespace yishou {

void BtnWave::Awake() { rectTrans = ui::Rt(gameObject()); }

void BtnWave::InstallOnEveryButton() {
  ui::Button::onAnyPointerDown = [](ui::Button& button) {
    BtnWave* wave = button.GetComponent<BtnWave>();
    if (!wave) wave = button.gameObject()->AddComponent<BtnWave>();
    wave->PlayAni();
  };
}

void BtnWave::PlayAni() {
  ui::RectTransform* own = rectTrans.Get();
  // Without the rectangle found in Awake there is no size to match, so nothing is spawned.
  GameObject* ripple = own ? Instantiate(Resources::Load(kRipple), gameObject()) : nullptr;
  if (!ripple) return;
  ui::RectTransform* rt = ui::Rt(ripple);
  ripple->transform().SetLocalPosition(glm::vec3(0));
  ripple->transform().SetLocalScale(glm::vec3(0));
  ripple->transform().SetLocalRotation(glm::quat(1, 0, 0, 0));
  auto* image = ripple->GetComponent<ui::Image>();
  if (image) {
    image->color = waveColor;
    image->raycastTarget = false;  // never swallows the next press
  }
  ui::Rect r = own->rect();
  // The longer side keeps the ripple square: a 200 by 60 button gets 200 by 200.
  float side = std::max(r.width(), r.height());
  rt->SetAnchors(glm::vec2(0.5f), glm::vec2(0.5f));
  rt->sizeDelta = glm::vec2(side);
  rt->anchoredPosition = glm::vec2(0);  // centred on the button
  imageRect = rt;
  DOScale(ripple->transform(), 1.f, AnimatorTime);
  // The button or ripple may be destroyed before the tweens end, so the callbacks hold handles and
  // test them.
  Handle<ui::Image> img = image;
  Handle<GameObject> rippleObject = ripple, button = gameObject();
  Tween::To([img] { return img ? img->color.a : 0.f; }, [img](float a) { if (img) img->color.a = a; }, 0,
            AnimatorTime)
      .SetTarget(ripple)
      .OnComplete([rippleObject, button] {
        if (button && rippleObject) Destroy(rippleObject.Get());
      });
}

}  // namespace yishou
