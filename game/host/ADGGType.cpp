#include "game/host/ADGGType.h"

#include "game/host/ADManager.h"

namespace yishou {

void ADGGType::OnEnable() { StartCoroutine(HideWithoutAds()); }

Routine ADGGType::HideWithoutAds() {
  // A short wait lets whoever activated the object finish setting it up first.
  co_await Wait(0.01);
  if (ADManager::Instance()->ggtype == 0) gameObject()->SetActive(false);
}

}  // namespace yishou
