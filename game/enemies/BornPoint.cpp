// Landing points: hide the marker and remember the visit.
#include "game/enemies/BornPoint.h"

#include "engine/physics/Collider.h"
#include "engine/prefs/Prefs.h"
#include "game/data/PrefKeys.h"

namespace yishou {

void BornPoint::OnTriggerEnter(Collider& other) {
  if (!other.gameObject()->CompareTag("Player")) return;
  if (auto* tip = HudTip.Get()) tip->SetActive(false);
  PlayerPrefs::SetInt(PointName, 1);
}

}  // namespace yishou
