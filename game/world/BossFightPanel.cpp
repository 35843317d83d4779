// The boss pop-up: its behaviour, then its builder.
#include "game/world/BossFightPanel.h"
#include "game/services/Analytics.h"
#include "game/world/PanelShared.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/events/EventBus.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/SpriteFactory.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/Widgets.h"
#include "game/data/Events.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/data/SharedTools.h"
#include "game/host/ADManager.h"
#include "game/services/MusicManager.h"
#include "game/player/PlayerCtrl.h"
#include "game/player/UICanvasControllerInput.h"
#include "game/world/GameManager.h"

namespace yishou {
using namespace boss_panels;

// ---------------------------------------------------------------------------
// [SECTION] The boss pop-up

void BossFightPanel::Start() {
  FadeImage(Bg, 0, 0.2f);
  // The listener keeps a handle, not a raw pointer, and looks the panel up at each press, so a
  // press after the panel is gone does nothing.
  Handle<BossFightPanel> self(this);
  if (ui::Button* b = ReturnBtn.Get()) b->onClick.AddListener([self] {
    if (BossFightPanel* p = self.Get()) p->Later();
  });
  // The bar measures nothing: its fill runs from 0 to 1 in 5 s and back again without end, so it
  // is half full at 2.5 s and again at 7.5 s.
  if (ui::Image* bar = Progress.Get()) {
    Handle<ui::Image> h(bar);
    Tween::FromTo([h](float v) {
      if (ui::Image* i = h.Get()) i->SetFillAmount(v);
    }, 0, 1, 5).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo).SetTarget(bar);
  }
}

// Opens the pop-up for realm `index` (0 to 3). It can be shown repeatedly, so whatever Later or
// the last drop left behind is reset here first. Any other index still opens the panel, but
// returns before the picture and the enter action are set.
void BossFightPanel::ShowBossChallengePanel(int index) {
  Analytics::Event("firstBossChallengeGuidance");
  gameObject()->SetActive(true);
  // The later button leaves the panel at zero scale; a new pop-up shows it whole.
  transform().SetLocalScale(glm::vec3(1));
  FadeImage(Bg, 0.8f, 1);
  if (GameObject* node = Node.Get()) {
    // The card rests at 0 after a drop, so it is lifted back to 720 before each showing; without
    // this a second pop-up would have nowhere to fall from.
    node->transform().SetLocalPosition({0, 720, 0});
    DOLocalMoveY(node->transform(), 0, 1).SetEase(Ease::OutBounce);
  }
  MusicManager::PlaySound(Sound::OminousBrass);
  if (index < 0 || index > 3) return;
  if (ui::Image* img = BossImg.Get()) img->sprite = BossIcons[size_t(index)];
  Handle<BossFightPanel> self(this);
  // Set at each showing rather than once in Start, because the action carries the index of the
  // boss now announced.
  OnlyAction(EnterBtn, [self, index] {
    if (BossFightPanel* p = self.Get()) p->Enter(index);
  });
}

// Reached only through the action set above, after the range check, so `index` is used on the
// event table without a second check.
void BossFightPanel::Enter(int index) {
  Analytics::Event(kClickEvents[index]);
  MusicManager::PlaySound(Sound::BossRoar);
  // Hidden before the event goes out, so whoever handles the teleport finds the pop-up already
  // closed.
  gameObject()->SetActive(false);
  EventBus::Publish(ev::EnterBossScene{index});
  OnlyAction(EnterBtn, nullptr);
}

// Puts the challenge off. The object must stay active while it shrinks for 0.5 s; only the tween's
// end lights the challenge hint and switches the panel off.
void BossFightPanel::Later() {
  Analytics::Event("firstClickLater");
  FadeImage(Bg, 0, 0.1f);
  Handle<BossFightPanel> self(this);
  // Shrunk away it closes: nothing of it stays drawn over the world.
  DOScale(transform(), 0.f, 0.5f).OnComplete([self] {
    BossFightPanel* p = self.Get();
    if (!p) return;
    MyTools::SetActive(p->BtnEffect.Get(), true);
    p->gameObject()->SetActive(false);
  });
}

// ---------------------------------------------------------------------------
// [SECTION] Builder

using ui::UiBuild;

BossFightPanel* BuildBossFightPanel(GameObject* canvas) {
  GameObject* root = UiBuild::Cover("BossFightPanel", canvas, glm::vec4(0));
  root->SetActive(false);
  // The dimming is a child of its own under a clear root, so it can fade without touching the
  // card.
  auto* bg = UiBuild::Cover("Bg", root, {0, 0, 0, 0.8f})->GetComponent<ui::Image>();
  GameObject* node = UiBuild::Box("Node", root, {0.5f, 0.5f}, {0, 0}, {620, 480}, "UI/Panel", kCard);
  ui::Text* title = UiBuild::Label(UiBuild::Box("Title", node, {0.5f, 1}, {0, -44}, {560, 60}), "Boss挑战", 38, kGold);
  (void)title;
  auto* img = UiBuild::Box("BossImg", node, {0.5f, 0.5f}, {0, 60}, {190, 190}, boss_panels::BossIconName(0))->GetComponent<ui::Image>();
  GameObject* barBack = UiBuild::Box("ProgressBack", node, {0.5f, 0.5f}, {0, -70}, {420, 18}, "UI/BarBack");
  auto* bar = UiBuild::Box("Progress", barBack, {0.5f, 0.5f}, {0, 0}, {420, 18}, "UI/BarFill", {1, 0.35f, 0.2f, 1})
                  ->GetComponent<ui::Image>();
  // Start animates the fill amount, which needs a filled image; horizontal makes it grow sideways.
  bar->type = ui::Image::Type::Filled;
  bar->fillMethod = ui::Image::FillMethod::Horizontal;
  // The question keeps clear of the buttons under it (they covered its lower half).
  UiBuild::Label(UiBuild::Box("Tip", node, {0.5f, 0.5f}, {0, -104}, {560, 40}), "强大的Boss出现了,是否前往挑战?", 26);
  // The two buttons sit 280 apart and are 220 wide, which leaves 60 between them.
  ui::Button* later = UiBuild::TextButton("ReturnBtn", node, {0.5f, 0}, {-140, 56}, {220, 72}, "稍后", 30);
  ui::Button* enter = UiBuild::TextButton("EnterBtn", node, {0.5f, 0}, {140, 56}, {220, 72}, "前往挑战", 30);
  // "Later" is its way out: Escape presses it.
  root->AddComponent<ui::FocusScope>()->closeButton = Handle<ui::Selectable>(later);
  auto* p = root->AddComponent<BossFightPanel>();
  p->BossIcons = BossIcons();
  p->BossImg = Handle<ui::Image>(img);
  p->Progress = Handle<ui::Image>(bar);
  p->Bg = Handle<ui::Image>(bg);
  p->Node = Handle<GameObject>(node);
  p->ReturnBtn = Handle<ui::Button>(later);
  p->EnterBtn = Handle<ui::Button>(enter);
  // Taken once, at build time: if the controls do not exist yet, BtnEffect stays empty, so they
  // must be created before this panel.
  if (UICanvasControllerInput* c = UICanvasControllerInput::Instance()) p->BtnEffect = c->ChallengeTip;
  return p;
}

}  // namespace yishou
