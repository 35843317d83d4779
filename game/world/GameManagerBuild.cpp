// The widgets of the game manager: one canvas "GameCanvas" above the HUD and
// the touch controls, holding every modal panel of a stay (each a dimmed
// full-screen cover with a card) and the centred tip line. Laid out for the
// 1280 x 720 reference canvas; texts are large enough to read on a phone.
#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SpriteFactory.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "game/effects/UiAni.h"
#include "game/player/PlayerCtrl.h"
#include "game/world/GameManager.h"
#include "game/world/LoadingPanel.h"
#include "game/rules/Protection.h"

namespace yishou {
namespace {

constexpr int kSortingOrder = 50;  // over the HUD (2), the controls (1) and the role cards (40)
const glm::vec4 kGold{1, 0.86f, 0.45f, 1};
const glm::vec4 kWhite{1, 1, 1, 1};
const glm::vec4 kDark{0.2f, 0.12f, 0.05f, 1};

GameObject* Box(const std::string& name, GameObject* parent, glm::vec2 pos, glm::vec2 size) {
  GameObject* g = GameObject::Create(name, parent);
  ui::Rt(g)->Place({0.5f, 0.5f}, pos, size);
  return g;
}

ui::Image* Picture(GameObject* g, const char* sprite, glm::vec4 color = kWhite) {
  auto* img = g->AddComponent<ui::Image>();
  if (sprite) img->sprite = ui::SpriteFactory::Get(sprite);
  img->color = color;
  return img;
}

ui::Text* Label(GameObject* parent, const std::string& name, const std::string& text, float size, glm::vec2 pos,
                glm::vec2 box, glm::vec4 color = kWhite) {
  GameObject* g = Box(name, parent, pos, box);
  auto* t = g->AddComponent<ui::Text>();
  t->text = text;
  t->fontSize = size;
  t->alignment = ui::TextAnchor::MiddleCenter;
  t->color = color;
  return t;
}

ui::Button* Btn(GameObject* parent, const std::string& name, const std::string& text, glm::vec2 pos,
                glm::vec2 size = {230, 76}) {
  GameObject* g = Box(name, parent, pos, size);
  Picture(g, "UI/Button");
  auto* b = g->AddComponent<ui::Button>();
  Label(g, "Text", text, 30, {0, 0}, size, kDark);
  return b;
}

// A hidden panel: a translucent black cover over the world and the HUD, which
// also swallows presses to them, and a card.
constexpr glm::vec4 kDim{0, 0, 0, 0.65f};
struct Modal {
  GameObject* panel;
  GameObject* card;
};
Modal MakeModal(GameObject* canvas, const std::string& name, glm::vec2 cardSize, const std::string& heading) {
  GameObject* panel = ui::UiBuild::Cover(name, canvas, kDim);
  GameObject* card = Box(name == "BossTipPanel" ? "TipBg" : "Card", panel, {0, 0}, cardSize);
  Picture(card, "UI/Panel");
  // The panel picture lets a little through; a second layer keeps a panel
  // opened over another (the guide over the first-game offer) from showing
  // the one beneath.
  GameObject* face = GameObject::Create("Face", card);
  ui::Rt(face)->Stretch();
  Picture(face, "UI/Panel")->raycastTarget = false;
  if (!heading.empty()) Label(card, "Title", heading, 44, {0, cardSize.y / 2 - 56}, {cardSize.x - 60, 64}, kGold);
  panel->SetActive(false);
  return {panel, card};
}

// Makes `b` a close control: it hides the panel, then runs what closing means for it.
void Closes(ui::Button* b, const Modal& m, std::function<void()> also = {}) {
  Handle<GameObject> panel(m.panel);
  b->onClick.AddListener([panel, also] {
    if (GameObject* p = panel.Get()) p->SetActive(false);
    if (also) also();
  });
}

// A panel that offers one thing: a heading, a line or two and one or two
// buttons side by side (a single one in the middle).
struct Offer {
  const char* name;
  glm::vec2 card;
  const char* heading;
  const char* desc;
  const char* first;  // the left (or only) button's name and label
  const char* firstText;
  const char* second = nullptr;  // the right one's, if any
  const char* secondText = nullptr;
};
struct OfferPanel {
  Modal m;
  ui::Button* first;
  ui::Button* second;  // null without one
};
OfferPanel MakeOffer(GameObject* canvas, const Offer& o) {
  Modal m = MakeModal(canvas, o.name, o.card, o.heading);
  Label(m.card, "Desc", o.desc, 28, {0, 20}, {o.card.x - 60, 110});
  ui::Button* first = Btn(m.card, o.first, o.firstText, {o.second ? -140.f : 0.f, -110});
  ui::Button* second = o.second ? Btn(m.card, o.second, o.secondText, {140, -110}) : nullptr;
  return {m, first, second};
}

// An offer whose first button runs a manager operation and whose second closes it.
GameObject* OfferCalling(GameObject* canvas, GameManager* gm, const Offer& o, void (GameManager::*op)()) {
  OfferPanel p = MakeOffer(canvas, o);
  Handle<GameManager> self(gm);
  p.first->onClick.AddListener([self, op] { if (GameManager* g = self.Get()) (g->*op)(); });
  Closes(p.second, p.m);
  return p.m.panel;
}

// The panels that pause play protect the beast while they show; each close
// ends the grant its panel took.
void EndGuard(rules::Guard why) { rules::Protection::EndAll(why); }

void BuildLoading(GameObject* canvas, GameManager* gm) {
  GameObject* panel = GameObject::Create("LoadingPanel", canvas);
  ui::Rt(panel)->Stretch();
  Picture(panel, nullptr, {0.04f, 0.05f, 0.09f, 1});
  auto* story = Label(panel, "Story", "", 34, {0, 90}, {1000, 200}, kWhite);
  auto* tip = Label(panel, "Tips", "", 26, {0, -170}, {1000, 60}, {0.8f, 0.85f, 0.95f, 1});
  GameObject* back = Box("ProgressBg", panel, {0, -240}, {800, 28});
  Picture(back, "UI/BarBack");
  GameObject* fill = Box("Progress", back, {0, 0}, {800, 28});
  auto* bar = Picture(fill, "UI/BarFill");
  bar->type = ui::Image::Type::Filled;
  bar->fillMethod = ui::Image::FillMethod::Horizontal;
  bar->SetFillAmount(0);
  auto* lp = panel->AddComponent<yishou::LoadingPanel>();
  lp->title = Handle<ui::Text>(story);
  lp->tip = Handle<ui::Text>(tip);
  panel->SetActive(false);
  gm->LoadingPanel = Handle<GameObject>(panel);
  gm->progress = Handle<ui::Image>(bar);
}

void BuildLose(GameObject* canvas, GameManager* gm) {
  Modal m = MakeModal(canvas, "LosePanel", {640, 400}, "你被击败了");
  gm->losePenaltyText = Handle<ui::Text>(Label(m.card, "PenaltyText", "", 28, {0, 30}, {580, 80}));
  gm->ReStartBtn = Handle<ui::Button>(Btn(m.card, "ReStartBtn", "重新开始", {-140, -110}));
  gm->AdReceiveBtn = Handle<ui::Button>(Btn(m.card, "AdReceiveBtn", "看视频复活", {140, -110}));
  gm->LosePanel = Handle<GameObject>(m.panel);
  // Return on the lose panel takes the choice that costs nothing: the revive.
  m.panel->AddComponent<ui::FocusScope>()->preferred.push_back(Handle<ui::Selectable>(gm->AdReceiveBtn.Get()));

  gm->RevivePanel = Handle<GameObject>(OfferCalling(canvas, gm,
                                                    {"RevivePanel", {600, 360}, "原地复活",
                                                     "观看视频后满血复活,\n并在3秒内处于无敌状态", "ReviveBtn",
                                                     "看视频复活", "ReviveCloseBtn", "返回"},
                                                    &GameManager::Revive));
}

void BuildWin(GameObject* canvas, GameManager* gm) {
  OfferPanel w = MakeOffer(canvas, {"WinPanel", {660, 400}, "恭喜通关!",
                                     "你已击败<color=#ffff00>噬月巨鲲</color>,\n可继续游戏,或轮回转世重新进化", "ResumeBtn",
                                     "继续游戏", "TurnBtn", "轮回转世"});
  gm->ResumeBtn = Handle<ui::Button>(w.first);
  gm->TurnBtn = Handle<ui::Button>(w.second);
  gm->WinPanel = Handle<GameObject>(w.m.panel);
}

void BuildReward(GameObject* canvas, GameManager* gm) {
  OfferPanel r = MakeOffer(canvas, {"RewardPanel", {620, 380}, "新手福利", "观看视频即可获得<color=#ffff00>大量经验</color>",
                                     "AdGetBtn", "观看视频", "RewardCloseBtn", "放弃"});
  gm->AdGetBtn = Handle<ui::Button>(r.first);
  Closes(r.second, r.m, [] { EndGuard(rules::Guard::Video); });
  gm->RewardPanel = Handle<GameObject>(r.m.panel);
}

void BuildConfirm(GameObject* canvas, GameManager* gm) {
  Modal m = MakeModal(canvas, "BossTipPanel", {640, 380}, "");
  gm->title = Handle<ui::Text>(Label(m.card, "Title", "", 44, {0, 134}, {580, 64}, kGold));
  gm->tip = Handle<ui::Text>(Label(m.card, "Tip", "", 30, {0, 20}, {580, 120}));
  gm->ConfirmBtn = Handle<ui::Button>(Btn(m.card, "ConfirmBtn", "确定", {-140, -110}));
  // Cancelling shrinks the card away the same way a caller closing it would.
  ui::Button* cancel = Btn(m.card, "BossTipCloseBtn", "取消", {140, -110});
  Handle<GameManager> self(gm);
  cancel->onClick.AddListener([self] {
    if (GameManager* g = self.Get()) g->ShowBossTipPanel(false, "", nullptr, "");
    EndGuard(rules::Guard::BossList);
  });
  gm->BossTipPanel = Handle<GameObject>(m.panel);
  gm->TipBg = Handle<GameObject>(m.card);
}

void BuildGuide(GameObject* canvas, GameManager* gm) {
  Modal m = MakeModal(canvas, "UserGuidePanel", {860, 500}, "新手指引");
  // Written when the guide opens, from the controls in use then; below the
  // centre, where the tip line (a gain that opened with it) cannot cover it.
  ui::Text* desc = Label(m.card, "Desc", GameManager::GuideText(), 26, {0, -72}, {800, 144});
  desc->bestFit = true;
  desc->minSize = 16;
  gm->guideText = Handle<ui::Text>(desc);
  auto* ani = m.card->AddComponent<UiAni>();
  Handle<UiAni> h(ani);
  Closes(Btn(m.card, "GuideCloseBtn", "我知道了", {0, -192}), m, [h] {
    if (UiAni* a = h.Get()) a->CloseUserGuide();
    EndGuard(rules::Guard::Guide);
  });
  gm->UserGuidePanel = Handle<GameObject>(m.panel);
}

void BuildEggPop(GameObject* canvas, GameManager* gm) {
  OfferPanel e = MakeOffer(canvas, {"EggPopPanel", {600, 360}, "神兽蛋", "你吞噬了<color=#ffff00>神兽蛋</color>,获得大量经验!",
                                     "EggPopCloseBtn", "好的"});
  Closes(e.first, e.m);
  gm->EggPopPanel = Handle<GameObject>(e.m.panel);
}

void BuildHaoping(GameObject* canvas, GameManager* gm) {
  gm->HaopingPanel = Handle<GameObject>(OfferCalling(canvas, gm,
                                                     {"HaopingPanel", {600, 360}, "喜欢这个游戏吗?",
                                                      "给我们一个好评,\n即可获得一份经验奖励!", "HaopingBtn", "去好评",
                                                      "HaopingCloseBtn", "下次再说"},
                                                     &GameManager::ClickHaoping));
}

// The item panel sits low on the right, over the world, without a cover:
// the beast keeps walking while it shows.
void BuildItemPanel(GameObject* canvas, GameManager* gm) {
  GameObject* panel = GameObject::Create("ItemPanel", canvas);
  ui::Rt(panel)->Place({0.5f, 0}, {0, 150}, {520, 170});
  Picture(panel, "UI/Panel");
  auto* ip = panel->AddComponent<ItemPanel>();
  GameObject* icon = GameObject::Create("ItemIcon", panel);
  ui::Rt(icon)->Place({0, 0.5f}, {80, 0}, {110, 110});
  ip->itemIcon = Handle<ui::Image>(Picture(icon, "UI/Circle"));
  ip->sprites = {ui::SpriteFactory::Get("UI/Item/血龙果"), ui::SpriteFactory::Get("UI/Item/雪莲")};
  ip->itmeName = Handle<ui::Text>(Label(panel, "ItemName", "", 32, {-20, 40}, {220, 50}, kGold));
  ip->itmeDesc = Handle<ui::Text>(Label(panel, "ItemDesc", "", 22, {-20, -20}, {220, 70}));
  ip->GetBtn = Handle<ui::Button>(Btn(panel, "GetBtn", "拾取", {175, 0}, {140, 70}));
  panel->SetActive(false);
  gm->itemPanel = Handle<ItemPanel>(ip);
}

void BuildPause(GameObject* canvas, GameManager* gm) {
  Modal m = MakeModal(canvas, "PausePanel", {480, 460}, "暂停");
  Handle<GameManager> self(gm);
  auto wire = [self](ui::Button* b, void (GameManager::*fn)()) {
    b->onClick.AddListener([self, fn] { if (GameManager* g = self.Get()) (g->*fn)(); });
  };
  wire(Btn(m.card, "ContinueBtn", "继续游戏", {0, 60}, {300, 76}), &GameManager::ClosePausePanel);
  ui::Button* settings = Btn(m.card, "PauseSettingBtn", "设置", {0, -40}, {300, 76});
  settings->onClick.AddListener([self] {
    // The settings panel lives with the menus' panels, hidden until asked for.
    GameObject* s = Ui::FindWidget("SettingPanel");
    if (!s) { Log::Info("GameManager: no settings panel in this scene"); return; }
    if (GameManager* g = self.Get()) g->ClosePausePanel();
    s->SetActive(true);
  });
  wire(Btn(m.card, "MenuBtn", "返回主菜单", {0, -140}, {300, 76}), &GameManager::PauseToMenu);
  gm->PausePanel = Handle<GameObject>(m.panel);
}

// The tip line: a dark band across the centre; it never takes a press.
void BuildTipLine(GameObject* canvas, GameManager* gm) {
  GameObject* group = Box("TipsBg", canvas, {0, 40}, {900, 64});
  auto* bg = Picture(group, nullptr, {0, 0, 0, 0.6f});
  bg->raycastTarget = false;
  ui::Text* t = Label(group, "TipsText", "", 32, {0, 0}, {880, 60});
  group->SetActive(false);
  gm->tipsText = Handle<ui::Text>(t);
}

}  // namespace

GameManager* GameManager::Create() {
  GameObject* canvas = GameObject::Create("GameCanvas");
  canvas->AddComponent<ui::Canvas>()->sortingOrder = kSortingOrder;
  ui::Rt(canvas);
  canvas->SetActive(false);  // the manager wakes with its widgets set
  auto* gm = canvas->AddComponent<GameManager>();
  BuildItemPanel(canvas, gm);
  BuildReward(canvas, gm);
  BuildGuide(canvas, gm);
  BuildEggPop(canvas, gm);
  BuildHaoping(canvas, gm);
  BuildConfirm(canvas, gm);
  BuildWin(canvas, gm);
  BuildLose(canvas, gm);
  BuildPause(canvas, gm);
  BuildLoading(canvas, gm);
  BuildTipLine(canvas, gm);
  canvas->SetActive(true);
  return gm;
}

}  // namespace yishou
