/*
 * Forwards the engine's callbacks to bar_; Awake must come first, as it builds the bar and takes
 * over its label and fills.
 */
#include "game/hud/EggHpPanel.h"

namespace yishou {

void EggHpPanel::Awake() {
  bar_.Build("EggBar", {0.95f, 0.72f, 0.18f, 1});
  Name = bar_.label;
  hp = bar_.hp;
  hurt = bar_.hurt;
}

void EggHpPanel::Start() { bar_.Refill(); }

void EggHpPanel::InitData(const std::string& name) {
  // Without a label the name is dropped, not kept.
  if (ui::Text* t = Name.Get()) t->text = name;
}

void EggHpPanel::ShowEnemyInfo(float fraction) { bar_.Hit(*gameObject(), fraction); }

void EggHpPanel::LateUpdate() { bar_.Track(*gameObject()); }

void EggHpPanel::OnDisable() { bar_.Follow(*gameObject(), false); }
void EggHpPanel::OnDestroy() { bar_.Destroy(); }

}  // namespace yishou
