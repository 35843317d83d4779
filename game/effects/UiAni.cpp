#include "game/effects/UiAni.h"

#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "game/data/PlayerTable.h"
#include "game/services/Analytics.h"

namespace yishou {

void UiAni::OnEnable() {
  transform().SetLocalScale(glm::vec3(0.1f));
  DOScale(transform(), 1.f, kPopTime);
}

void UiAni::CloseUserGuide() { OnClose(); }
void UiAni::CloseBtn() { OnClose(); }

void UiAni::OnClose() {
  // Analytics go out through the ad manager, which connects this hook.
  Analytics::Event("closeIntroduce");
  if (clearGodHook) clearGodHook();
}

}  // namespace yishou
