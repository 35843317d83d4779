/*
 * Passes an enemy's floating bar on to the shared bar object, which builds the widgets on waking
 * and handles hits, tracking and teardown. Start hides the object before refilling the bar, so the
 * first showing begins full.
 */
#include "game/hud/HeadHPPanel.h"

namespace yishou {

void HeadHPPanel::Awake() {
  bar_.Build("HeadBar", {0.86f, 0.2f, 0.16f, 1});
  LvAndName = bar_.label;
  hp = bar_.hp;
  hurt = bar_.hurt;
}

void HeadHPPanel::Start() {
  gameObject()->SetActive(false);
  bar_.Refill();
}

void HeadHPPanel::InitData(int lv, const std::string& name) {
  if (ui::Text* t = LvAndName.Get()) t->text = "Lv" + std::to_string(lv) + " " + name;
}

void HeadHPPanel::ShowEnemyInfo(float fraction) { bar_.Hit(*gameObject(), fraction); }

void HeadHPPanel::HideHeadPanel() { gameObject()->SetActive(false); }

void HeadHPPanel::LateUpdate() { bar_.Track(*gameObject()); }

void HeadHPPanel::OnDisable() { bar_.Follow(*gameObject(), false); }
void HeadHPPanel::OnDestroy() { bar_.Destroy(); }

}  // namespace yishou
