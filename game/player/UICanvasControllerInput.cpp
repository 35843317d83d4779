#include "game/player/UICanvasControllerInput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/events/EventBus.h"
#include "engine/input/Input.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SpriteFactory.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiSystem.h"
#include "game/data/Events.h"
#include "game/data/InputLabels.h"
#include "game/data/OtherSetting.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/data/SharedTools.h"
#include "game/data/SkillTable.h"
#include "game/effects/BtnWave.h"
#include "game/host/ADManager.h"
#include "game/services/Analytics.h"
#include "game/services/MusicManager.h"
#include "game/player/PlayerCtrl.h"
#include "game/player/PlayerInputs.h"
#include "game/services/TipLine.h"
#include "game/rules/Progression.h"
#include "game/rules/Protection.h"

namespace yishou {

// ---------------------------------------------------------------------------
// [SECTION] Building the canvas

namespace {
const glm::vec4 kInk{0.2f, 0.12f, 0.05f, 1};
const glm::vec4 kWhite{1, 1, 1, 1};
const glm::vec4 kGold{1, 0.85f, 0.35f, 1};
const glm::vec4 kShade{0, 0, 0, 0.62f};

// The image keeps its default raycastTarget, so decoration laid over a button has to switch it
// off, as Pill and Fill do, or it could take the press meant for the button.
GameObject* Widget(const char* name, GameObject* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                   const char* sprite, glm::vec4 color = glm::vec4(1)) {
  GameObject* go = GameObject::Create(name, parent);
  ui::Rt(go)->Place(anchor, pos, size);
  auto* img = go->AddComponent<ui::Image>();
  img->sprite = ui::SpriteFactory::Get(sprite);
  img->color = color;
  return go;
}

// A size without a positive width means "fill the parent"; anchor and pos are then ignored, which
// is how button captions stay as large as their button.
ui::Text* Label(GameObject* parent, const char* name, const std::string& text, float px, glm::vec4 color,
                glm::vec2 anchor = {0.5f, 0.5f}, glm::vec2 pos = {0, 0}, glm::vec2 size = {0, 0}) {
  GameObject* go = GameObject::Create(name, parent);
  if (size.x <= 0) ui::Rt(go)->Stretch();
  else ui::Rt(go)->Place(anchor, pos, size);
  auto* t = go->AddComponent<ui::Text>();
  t->text = text;
  t->fontSize = px;
  t->alignment = ui::TextAnchor::MiddleCenter;
  t->color = color;
  t->wrap = false;
  return t;
}

// A dark pill with a light word on it: reads over bright ground and sky alike.
ui::Text* Pill(GameObject* parent, const char* name, const std::string& text, glm::vec2 anchor, glm::vec2 pos,
               glm::vec2 size, float px, glm::vec4 color = kWhite) {
  GameObject* bg = Widget(name, parent, anchor, pos, size, "UI/BarBack");
  bg->GetComponent<ui::Image>()->raycastTarget = false;
  // Returns the word, not the pill. SetHint relies on this nesting: it reaches the pill as the
  // text's direct parent.
  return Label(bg, "Text", text, px, color);
}

// A radial fill over a round button: the cooldown shade or the charge ring.
ui::Image* Fill(GameObject* parent, const char* name, const char* sprite, float size, glm::vec4 color) {
  GameObject* go = Widget(name, parent, {0.5f, 0.5f}, {0, 0}, {size, size}, sprite, color);
  auto* img = go->GetComponent<ui::Image>();
  img->raycastTarget = false;
  img->type = ui::Image::Type::Filled;
  img->fillMethod = ui::Image::FillMethod::Radial360;
  img->fillOrigin = 2;  // from the top, as a clock
  return img;
}

// The key (or, with a pad connected, the pad button) that presses an
// action; "Move" names the four move keys (the stick has a knob of its own).
std::string HintFor(const std::string& action, bool pad) { return ControlHint(action, pad && action != "Move"); }

// One hint to rewrite later. The handle lets Update skip a text that has been destroyed since it
// was listed.
struct Hinted {
  Handle<ui::Text> text;
  std::string action;
};

// Writes a hint and fits its pill to it (a CJK glyph is about twice a letter).
void SetHint(ui::Text& t, const std::string& text) {
  t.text = text;
  // 14 is the padding around the text. At font size 16 a letter counts 9.6 and a wider glyph 16,
  // so "Esc" gives 14 + 28.8 = 42.8, while a single "K" gives 23.6 and is raised to the minimum of
  // 34.
  float w = 14;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte of a UTF-8 character tells its length; stepping by it counts each glyph once
    // instead of once per byte.
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    w += n == 1 ? t.fontSize * 0.6f : t.fontSize;
    i += n;
  }
  if (auto* pill = t.rectTransform()->parentRect()) pill->sizeDelta.x = std::max(34.f, w);
}
// Shared by the free builder functions, which have no canvas object to store into. Create empties
// it first, so it holds the hints of the canvas built last and Update refreshes just those.
std::vector<Hinted>& Hints() {
  static std::vector<Hinted> h;
  return h;
}

ui::Button* RoundButton(const char* name, const char* text, const char* action, GameObject* parent, glm::vec2 anchor,
                        glm::vec2 pos, float size, float px) {
  GameObject* go = Widget(name, parent, anchor, pos, {size, size}, "UI/RoundButton");
  auto* b = go->AddComponent<ui::Button>();
  b->action = action;
  if (*text) ui::UiBuild::FitToRound(Label(go, "Text", text, px, kInk), size);
  // The key hint sits on the rim, lower right, small but on a dark pill.
  if (*action) {
    ui::Text* hint = Pill(go, "KeyHint", "", {1, 0}, {-size * 0.12f, size * 0.1f}, {34, 24}, 16, kGold);
    SetHint(*hint, HintFor(action, false));
    Hints().push_back({Handle<ui::Text>(hint), action});
  }
  return b;
}

// Raw pointers meant for immediate use while Create runs; whatever must last longer is copied into
// handles there.
struct Popup {
  GameObject* root;
  ui::Button* okay;
  ui::Button* close;
};

// A modal offer: a shade over the screen (so nothing under it is pressed), a
// card with a title and a line, an accept button and a close button.
Popup BuildPopup(GameObject* canvas, const char* name, const char* title, const char* body, const char* okName,
                 const char* okText, const char* closeName) {
  GameObject* root = Widget(name, canvas, {0.5f, 0.5f}, {0, 0}, {0, 0}, "UI/Circle", {0, 0, 0, 0.5f});
  ui::Rt(root)->Stretch();
  root->GetComponent<ui::Image>()->sprite = nullptr;
  GameObject* card = Widget("Card", root, {0.5f, 0.5f}, {0, 0}, {560, 300}, "UI/Panel");
  Label(card, "Title", title, 36, kGold, {0.5f, 1}, {0, -44}, {500, 50});
  Label(card, "Body", body, 26, kWhite, {0.5f, 0.5f}, {0, 14}, {520, 80});
  GameObject* ok = Widget(okName, card, {0.5f, 0}, {0, 60}, {220, 76}, "UI/Button");
  auto* okBtn = ok->AddComponent<ui::Button>();
  okBtn->action = "Confirm";
  Label(ok, "Text", okText, 30, kInk);
  ui::Text* hint = Pill(ok, "KeyHint", "", {1, 0}, {-8, 8}, {64, 24}, 16, kGold);
  SetHint(*hint, HintFor("Confirm", false));
  Hints().push_back({Handle<ui::Text>(hint), "Confirm"});
  GameObject* x = Widget(closeName, card, {1, 1}, {-6, -6}, {60, 60}, "UI/RoundButton");
  auto* closeBtn = x->AddComponent<ui::Button>();
  ui::UiBuild::FitToRound(Label(x, "Text", "×", 36, kInk), 60);
  root->SetActive(false);
  return {root, okBtn, closeBtn};
}

// Rings and shades added after a button's hint would cover it.
void HintOnTop(ui::Button* b) {
  if (Transform* h = b ? b->transform().Find("KeyHint") : nullptr) h->SetAsLastSibling();
}

void Click() { MusicManager::PlaySound(Sound::ButtonClick); }

using rules::Guard;
using rules::Protection;

constexpr float kSprintShare = 1.5f;  // a sprint's speed over the beast's own
constexpr float kBoostSeconds = 180;  // the experience boost's game time

// Chosen over the template for a GameObject handle, because a non-template function wins when both
// match equally well.
void SetShown(Handle<GameObject> h, bool on) { MyTools::SetActive(h.Get(), on); }
template <class C>
void SetShown(Handle<C> h, bool on) {
  // Switches the whole game object, so the caption, hint and shades below a button disappear with
  // it.
  if (C* c = h.Get()) MyTools::SetActive(c->gameObject(), on);
}
template <class C>
void SetUsable(Handle<C> h, bool on) {
  // Independent of SetShown: an unusable button stays on screen. Code that hides and disables a
  // button must undo both to bring it back.
  if (C* c = h.Get()) c->SetInteractable(on);
}

// A rewarded video, protected by `guard` while it plays; a video that does
// not complete grants nothing and ends that protection, so closing an
// advert never leaves the beast immortal.
void Video(uint64_t& guard, std::function<void()> onSuccess) {
  Protection::Hold(guard, Guard::Video);
  ADManager* ad = ADManager::Instance();
  if (!ad) {
    Log::Warn("UICanvasControllerInput: no ADManager for a rewarded video");
    Protection::End(guard);
    return;
  }
  const uint64_t token = guard;
  ad->showVideo(std::move(onSuccess), [token] { Protection::End(Protection::Token(token)); });
}

void Interstitial(float delay, int label) {
  if (ADManager* ad = ADManager::Instance()) ad->showInsertDelay(delay, label);
}

void PlayerAnimSpeed(float speed) {
  PlayerCtrl* pc = PlayerCtrl::Instance();
  if (Animator* a = pc ? pc->_animator.Get() : nullptr) a->speed = speed;
}

// "5", "4.5": the stored cooldown as a player reads it.
std::string NumberText(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", double(v));
  return buf;
}

void Unconnected(const char* what) { Log::Info("UICanvasControllerInput: {} is not connected yet", what); }
}  // namespace

// Null until Awake has run and again after the registered canvas is destroyed, so callers have to
// test it.
UICanvasControllerInput* UICanvasControllerInput::Instance() { return instance_.Get(); }

UICanvasControllerInput* UICanvasControllerInput::Create() {
  Hints().clear();
  GameObject* root = GameObject::Create("ControlCanvas");
  auto* canvas = root->AddComponent<ui::Canvas>();
  canvas->sortingOrder = 1;
  canvas->minimumSize = canvas->referenceResolution;  // the controls keep to their corners at any interface scale
  root->AddComponent<ui::RectTransform>();
  auto* c = root->AddComponent<UICanvasControllerInput>();

  // The look area lies under everything else on the right, so buttons win over it.
  GameObject* look = GameObject::Create("LookArea", root);
  look->AddComponent<ui::RectTransform>()->Place({0.5f, 0.5f}, {320, 0}, {640, 720});
  look->AddComponent<ui::Image>()->color = {1, 1, 1, 0};
  c->lookArea = look->AddComponent<ui::DragArea>();

  GameObject* stick = Widget("Joystick", root, {0, 0}, {190, 190}, {240, 240}, "UI/JoystickBase");
  GameObject* knob = Widget("Knob", stick, {0.5f, 0.5f}, {0, 0}, {110, 110}, "UI/JoystickKnob");
  knob->GetComponent<ui::Image>()->raycastTarget = false;
  auto* joy = stick->AddComponent<ui::Joystick>();
  joy->knob = Handle<ui::RectTransform>(ui::Rt(knob));
  c->joystick = joy;
  ui::Text* moveHint = Pill(stick, "KeyHint", "", {0.5f, 0}, {0, -14}, {80, 24}, 16, kGold);
  SetHint(*moveHint, HintFor("Move", false));
  Hints().push_back({Handle<ui::Text>(moveHint), "Move"});

  // Lower right: the fight buttons in an arc around the bite.
  const glm::vec2 lr{1, 0};
  c->AttackBtn = RoundButton("AttackBtn", "攻击", "Attack", root, lr, {-150, 150}, 170, 34);

  ui::Button* skill = RoundButton("SkillBtn", "", "Skill", root, lr, {-345, 100}, 124, 26);
  GameObject* sg = skill->gameObject();
  GameObject* icon = Widget("SKillIcon", sg, {0.5f, 0.5f}, {0, 0}, {108, 108}, "UI/Circle");
  icon->GetComponent<ui::Image>()->raycastTarget = false;
  icon->transform().SetSiblingIndex(1);  // under the shade, the counter and the hint
  c->SKillIcon = icon->GetComponent<ui::Image>();
  c->SKillCD = Fill(sg, "SKillCD", "UI/Circle", 108, kShade);
  c->CDText = Label(sg, "CDText", "", 44, kWhite);
  c->SkillName = Pill(sg, "SkillName", "", {0.5f, 0}, {0, -18}, {136, 30}, 20);
  GameObject* skillTip = Widget("SkillTip", sg, {0.5f, 1}, {0, 34}, {120, 34}, "UI/BarBack");
  skillTip->GetComponent<ui::Image>()->raycastTarget = false;
  Label(skillTip, "Text", "新技能", 22, kGold);
  c->SkillTip = skillTip;
  c->SkillBtn = skill;
  HintOnTop(skill);

  ui::Button* run = RoundButton("RunBtn", "疾跑", "Sprint", root, lr, {-325, 275}, 108, 26);
  GameObject* runEffect = Widget("RunEffect", run->gameObject(), {0.5f, 0.5f}, {0, 0}, {148, 148}, "UI/Ring",
                                 {0.45f, 0.9f, 1, 0.85f});
  runEffect->GetComponent<ui::Image>()->raycastTarget = false;
  runEffect->SetActive(false);
  c->RunEffect = runEffect;
  c->SpeedCD = Fill(run->gameObject(), "SpeedCD", "UI/Ring", 122, kGold);
  c->RunBtn = run;
  HintOnTop(run);

  c->EatBtn = RoundButton("EatBtn", "吞噬", "Eat", root, lr, {-165, 345}, 116, 28);
  c->EvolveBtn = RoundButton("EvolveBtn", "进化", "Evolve", root, lr, {-525, 100}, 124, 30);
  c->bigUpWave = c->EvolveBtn->gameObject()->AddComponent<BtnWave>();

  // Under the minimap: the side buttons in a row.
  c->SetBtn = RoundButton("SetBtn", "设置", "Settings", root, lr, {-60, 470}, 80, 22);
  c->SkillSelectBtn = RoundButton("SkillSelectBtn", "技能", "SkillList", root, lr, {-150, 470}, 80, 22);
  c->ChallengeBtn = RoundButton("ChallengeBtn", "挑战", "Challenge", root, lr, {-240, 470}, 80, 22);
  GameObject* challengeTip =
      Widget("ChallengeTip", c->ChallengeBtn->gameObject(), {1, 1}, {-8, -8}, {26, 26}, "UI/Circle", {0.9f, 0.15f, 0.1f, 1});
  challengeTip->GetComponent<ui::Image>()->raycastTarget = false;
  Label(challengeTip, "Text", "!", 20, kWhite);
  c->ChallengeTip = challengeTip;
  c->TurnBtn = RoundButton("TurnBtn", "轮回", "Turn", root, lr, {-330, 470}, 80, 22);

  // The two video offers continue the row to the left, so the space above
  // the attack button stays free for the eat button.
  c->ExpUpBtn = RoundButton("ExpUpBtn", "经验", "ExpUp", root, lr, {-420, 470}, 80, 22);
  c->expText = Pill(c->ExpUpBtn->gameObject(), "expText", "经验提升", {0.5f, 0}, {0, -14}, {104, 26}, 18);
  c->EggCallBtn = RoundButton("EggCallBtn", "神蛋", "EggCall", root, lr, {-510, 470}, 80, 22);
  Fill(c->EggCallBtn->gameObject(), "EggCallCD", "UI/Circle", 74, kShade)->SetFillAmount(0);
  HintOnTop(c->EggCallBtn.Get());
  // Reserved spots some layouts show: a second entry to the boost, the online reward.
  c->EggBtn = RoundButton("EggBtn", "经验", "", root, lr, {-600, 470}, 80, 22);
  c->EggBtn->gameObject()->SetActive(false);
  c->OnLineBtn = RoundButton("OnLineBtn", "在线", "", root, lr, {-690, 470}, 80, 22);
  c->OnLineBtn->gameObject()->SetActive(false);
  // While it shows, the eat button is the one pressed where anything else comes near it.
  c->EatBtn->transform().SetAsLastSibling();

  Popup exp = BuildPopup(root, "ExpPopupPanel", "经验提升", "观看视频,3分钟内击败怪物将大幅提升经验值!",
                         "ExpPopupOkay", "领取", "ExpPopupCloseBtn");
  c->ExpPopupPanel = exp.root;
  c->ExpPopupOkay = exp.okay;
  Handle<GameObject> expPanel(exp.root);
  exp.close->onClick.AddListener([expPanel] {
    Click();
    MyTools::SetActive(expPanel.Get(), false);
  });
  Popup egg = BuildPopup(root, "EggFallPanel", "神蛋降临", "观看视频,召唤神蛋从天而降!", "EggFallOkayBtn", "召唤",
                         "EggFallCloseBtn");
  c->EggFallPanel = egg.root;
  c->EggFallOkayBtn = egg.okay;
  Handle<GameObject> eggPanel(egg.root);
  egg.close->onClick.AddListener([eggPanel] {
    Click();
    MyTools::SetActive(eggPanel.Get(), false);
  });
  return c;
}

// ---------------------------------------------------------------------------
// [SECTION] Lifecycle

void UICanvasControllerInput::Awake() { instance_ = Handle<UICanvasControllerInput>(this); }

void UICanvasControllerInput::OnDestroy() {
  // If a newer canvas has already registered itself in Awake, destroying the old one must not
  // unregister it.
  if (instance_.Get() == this) instance_ = {};
}

void UICanvasControllerInput::Start() {
  Sensitivity = Read(keys::Sensitive);
  SetShown(SkillTip, false);
  Speed();
  Skill();
  SetShown(ChallengeTip, false);
  Subscribe();
  SetShown(EvolveBtn, false);
  SetShown(EatBtn, false);
  AttachButtons();
  SetShown(TurnBtn, Read(keys::GameOver) == 2);
  SetShown(SkillSelectBtn, PlayerTable::Instance().lv > 9);
  WaitForBoostEnd();
  Handle<UICanvasControllerInput> self(this);
  TimeManager::DelayCallBack(0.05f, [self] {
    if (self && PlayerTable::Instance().IsCanBig(PlayerTable::Instance().lv)) SetShown(self->EvolveBtn, true);
  });
}

void UICanvasControllerInput::Subscribe() {
  Handle<UICanvasControllerInput> self(this);
  subscriptions_ += EventBus::On<ev::BigUpSuccess>([self] {
    SetUsable(self->SkillBtn, true);
    SetShown(self->SkillSelectBtn, true);
  });
  subscriptions_ += EventBus::On<ev::BossChallenge>([self] { SetShown(self->ChallengeTip, true); });
  subscriptions_ += EventBus::On<ev::EndToEat>([self] { SetShown(self->EatBtn, false); });
  subscriptions_ += EventBus::On<ev::ShowTurn>([self] { SetShown(self->TurnBtn, true); });
  subscriptions_ += EventBus::On<ev::ShowSkillTip>([self] { SetShown(self->SkillTip, true); });
  subscriptions_ += EventBus::On<ev::EnableSkill>([self](const ev::EnableSkill& e) {
    UICanvasControllerInput* c = self.Get();
    if (!e.has) {
      SetShown(c->SkillBtn, false);
      return;
    }
    c->TmpSkillName = e.skillName;
    c->TmpSkillIcon = e.skillIcon;
    SetShown(c->SkillBtn, true);
    if (ui::Text* t = c->SkillName.Get()) t->text = e.skillName;
    if (ui::Image* i = c->SKillIcon.Get(); i && !e.skillIcon.empty()) i->sprite = ui::SpriteFactory::Get(e.skillIcon);
    if (ui::Text* t = c->CDText.Get()) t->text = NumberText(PlayerTable::Instance().skillCD);
    if (ui::Image* f = c->SKillCD.Get()) f->SetFillAmount(1);
    SetShown(c->CDText, false);
    SetShown(c->SKillCD, false);
  });
  subscriptions_ += EventBus::On<ev::CanEat>([self](const ev::CanEat& e) { SetShown(self->EatBtn, e.canEat); });
  subscriptions_ += EventBus::On<ev::CanBigUp>([self] {
    SetShown(self->EvolveBtn, true);
    SetUsable(self->EvolveBtn, true);
  });
}

void UICanvasControllerInput::AttachButtons() {
  Handle<UICanvasControllerInput> self(this);
  auto on = [](Handle<ui::Button> b, std::function<void()> fn) {
    if (ui::Button* btn = b.Get()) btn->onClick.AddListener(std::move(fn));
  };
  // Scene bindings of the player's own operations.
  on(AttackBtn, [] { if (PlayerCtrl* p = PlayerCtrl::Instance()) p->Attack(); });
  on(SkillBtn, [] { if (PlayerCtrl* p = PlayerCtrl::Instance()) p->Skill(); });
  if (ui::DragArea* l = lookArea.Get())
    l->onDrag.AddListener([self](const ui::PointerEventData& d) {
      if (self) self->dragDelta_ += d.delta;
    });

  on(RunBtn, [self] { if (self) self->PressRun(); });
  on(SkillBtn, [self] { if (self) self->PressSkill(); });
  on(SkillSelectBtn, [] {
    Click();
    if (openSkillList) openSkillList();
    else Unconnected("the skill list");
    Protection::Hold(Guard::Equip);
  });
  on(SetBtn, [] {
    Click();
    if (openSettings) openSettings();
    else Unconnected("the settings panel");
  });
  on(ChallengeBtn, [self] {
    Click();
    SetShown(self->ChallengeTip, false);  // the boss pop-up's button effect (its BtnEffect)
    Protection::Hold(Guard::BossList);
    if (openBossList) openBossList();
    else Unconnected("the boss list");
  });
  on(TurnBtn, [] {
    Click();
    if (askReincarnation) askReincarnation();
    else Unconnected("the reincarnation question");
  });
  on(EvolveBtn, [self] { if (self) self->PressEvolve(); });
  on(EatBtn, [] {
    MusicManager::PlaySound(Sound::EatChomp);
    if (PlayerCtrl* p = PlayerCtrl::Instance()) p->Eat();
  });
  // With videos off the boost starts on the press; with them the popup asks first.
  auto boost = [self] {
    if (!self) return;
    Video(self->videoGuard_, [self] {
      if (!self) return;
      SetShown(self->ExpPopupPanel, false);
      self->StartExpBoost();
    });
  };
  on(ExpUpBtn, [self, boost] {
    Click();
    Analytics::Event("clickExperienceImprovement");
    if (ADManager::VideosOff()) return boost();
    SetShown(self->ExpPopupPanel, true);
    Interstitial(0.8f, 3);
  });
  on(ExpPopupOkay, boost);
  on(EggBtn, [self] {
    if (!self) return;
    Video(self->videoGuard_, [self] {
      if (!self) return;
      Click();
      self->StartExpBoost();
    });
  });
  on(EggCallBtn, [self] {
    if (!ADManager::AsksBeforeVideo()) return self->EggFallVideo();
    Click();
    SetShown(self->EggFallPanel, true);
    Interstitial(0.8f, 14);
  });
  on(EggFallOkayBtn, [self] {
    Click();
    self->EggFallVideo();
  });
}

// ---------------------------------------------------------------------------
// [SECTION] Forwarders

namespace {
// Looks the player up again for as long as the cached handle is empty, so the canvas may exist
// before the player does. The result can be null, and the forwarders then drop the input.
PlayerInputs* InputsOf(Handle<PlayerInputs>& h) {
  if (!h)
    if (PlayerCtrl* p = PlayerCtrl::Instance()) h = p->_input;
  return h.Get();
}
}  // namespace

void UICanvasControllerInput::VirtualMoveInput(glm::vec2 v) {
  if (PlayerInputs* in = InputsOf(playerInputs)) in->move = v;
}
// Sensitivity is applied here, so callers pass unscaled movement; scaling it beforehand would
// count it twice.
void UICanvasControllerInput::VirtualLookInput(glm::vec2 v) {
  if (PlayerInputs* in = InputsOf(playerInputs)) in->look = v * Sensitivity;
}
void UICanvasControllerInput::VirtualJumpInput(bool on) {
  if (PlayerInputs* in = InputsOf(playerInputs)) in->jump = on;
}
void UICanvasControllerInput::VirtualSprintInput(bool on) {
  if (PlayerInputs* in = InputsOf(playerInputs)) in->sprint = on;
}
void UICanvasControllerInput::VirtualInteractInput(bool on) {
  if (PlayerInputs* in = InputsOf(playerInputs)) in->interact = on;
}

void UICanvasControllerInput::Update() {
  if (PlayerInputs* in = InputsOf(playerInputs)) in->followEngineInput = false;  // this canvas is the input now
  ui::Joystick* stick = joystick.Get();
  VirtualMoveInput(stick ? stick->output() : Input::GetMove());  // the stick shows the virtual move while untouched
  // While a menu or panel has focus the arrow keys move it, not the camera behind.
  VirtualLookInput((Ui::TopFocusScope() ? glm::vec2(0) : Input::GetLook()) + dragDelta_);
  dragDelta_ = glm::vec2(0);

  // The boost runs while its button is disabled; its clock is the boost's own.
  if (ExpUpBtn && !ExpUpBtn->interactable) {
    totalTime = float(rules::ExpBoost::Remaining());
    if (ui::Text* t = expText.Get()) t->text = std::to_string(int(totalTime)) + "s";
  }

  // Hints name the keys, or the pad's buttons while a pad is connected,
  // and follow a rebinding at once.
  const int pad = Input::gamepadConnected() ? 1 : 0;
  if (pad != hintsForPad_ || Input::bindingsVersion() != hintsForBindings_) {
    hintsForPad_ = pad;
    hintsForBindings_ = Input::bindingsVersion();
    for (Hinted& h : Hints())
      if (ui::Text* t = h.text.Get()) SetHint(*t, HintFor(h.action, pad));
  }
}

// ---------------------------------------------------------------------------
// [SECTION] Sprint, skill, evolve

namespace {
// Drives an image's fill from `from` to `to` over `seconds`, bound to the image.
Tween FillTo(ui::Image& img, float from, float to, float seconds) {
  Handle<ui::Image> h(&img);
  // Set at once, so the old amount is not seen before the tween's first step.
  img.SetFillAmount(from);
  return Tween::FromTo([h](float v) { if (ui::Image* i = h.Get()) i->SetFillAmount(v); }, from, to,
                       std::max(0.f, seconds))
      .SetEase(Ease::Linear)
      .SetTarget(static_cast<const Component*>(&img));
}

// Turns NaN, infinity, zero and negatives into 0: 4.5 stays 4.5, -1 becomes 0. An infinite
// duration would keep a button disabled forever, since its tween would never complete.
float Seconds(float v) { return std::isfinite(v) && v > 0 ? v : 0.f; }
}  // namespace

// Recharges the sprint: the ring fills over RecoverSpeed seconds and its completion enables the
// button. With no ring to animate, the button is usable at once.
void UICanvasControllerInput::Speed() {
  SetUsable(RunBtn, false);
  ui::Image* ring = SpeedCD.Get();
  Handle<UICanvasControllerInput> self(this);
  auto ready = [self] { if (self) SetUsable(self->RunBtn, true); };
  if (!ring) return ready();
  FillTo(*ring, 0, 1, Seconds(OtherSetting::Instance().RecoverSpeed)).OnComplete(ready);
}

void UICanvasControllerInput::PressRun() {
  Click();
  // Pressing again while the ring drains would start a second drain and a
  // second recharge; the button waits for the recharge instead.
  SetUsable(RunBtn, false);
  SetShown(RunEffect, true);
  // The sprint raises the beast's own speed by the same share its run clip
  // speeds up (the settings' fixed speed slowed every beast from 猛兽 up),
  // and the end gives back the beast's own speed.
  if (PlayerCtrl* pc = PlayerCtrl::Instance())
    pc->RunSpeed = pc->cruiseSpeed =
        std::max(OtherSetting::Instance().Speed, kSprintShare * float(PlayerTable::Instance().runSpeed));
  PlayerAnimSpeed(kSprintShare);
  Handle<UICanvasControllerInput> self(this);
  auto drained = [self] {
    if (!self) return;
    SetShown(self->RunEffect, false);
    if (PlayerCtrl* pc = PlayerCtrl::Instance()) pc->RunSpeed = pc->cruiseSpeed = PlayerTable::Instance().runSpeed;
    PlayerAnimSpeed(1);
    self->Speed();
  };
  ui::Image* ring = SpeedCD.Get();
  if (!ring) return drained();
  FillTo(*ring, ring->fillAmount(), 0, Seconds(OtherSetting::Instance().SpeedCd)).OnComplete(drained);
}

// Puts the button back into its ready state. It runs at startup and again at the end of each
// cooldown, and hides the button when no skill is equipped.
void UICanvasControllerInput::Skill() {
  PlayerTable& t = PlayerTable::Instance();
  const std::string prefab = t.skill();
  if (prefab.empty()) {
    SetShown(SkillBtn, false);
    return;
  }
  // The last path part serves as the name until the table supplies one: "a/b/Claw" gives "Claw".
  // Without a slash, npos + 1 wraps to 0 and the whole string is kept.
  std::string name = prefab.substr(prefab.find_last_of('/') + 1), icon;
  for (const SkillInfo& s : SkillTable::Instance().skillInfos)
    if (s.skillPrefab == prefab) {
      name = s.skillName;
      icon = s.skillIcon;
    }
  // What the EnableSkill event delivered wins over the table, separately for icon and name, so an
  // empty one still leaves the table's value in place.
  if (!TmpSkillIcon.empty()) icon = TmpSkillIcon;
  if (!TmpSkillName.empty()) name = TmpSkillName;
  if (ui::Image* i = SKillIcon.Get(); i && !icon.empty()) i->sprite = ui::SpriteFactory::Get(icon);
  if (ui::Text* n = SkillName.Get()) n->text = name;
  SetShown(SkillBtn, true);
  SetUsable(SkillBtn, true);
  if (ui::Text* c = CDText.Get()) c->text = NumberText(t.skillCD);
  if (ui::Image* f = SKillCD.Get()) f->SetFillAmount(1);
  SetShown(CDText, false);
  SetShown(SKillCD, false);
}

void UICanvasControllerInput::PressSkill() {
  // A dead beast casts nothing, and its cooldown does not start.
  if (PlayerCtrl* pc = PlayerCtrl::Instance(); pc && pc->isDie) return;
  SetShown(SkillTip, false);
  SetUsable(SkillBtn, false);
  Click();
  SetShown(CDText, true);
  SetShown(SKillCD, true);
  PlayerTable& t = PlayerTable::Instance();
  const float cooling = Seconds(t.skillCD);
  // The counter starts at the beast's own cooldown but always ends with the
  // stored one, so a shortened cooldown counts down faster.
  Handle<ui::Text> cd = CDText;
  if (ui::Text* c = cd.Get()) c->text = std::to_string(int(t.skillCd()));
  Tween::FromTo([cd](float v) { if (ui::Text* c = cd.Get()) c->text = std::to_string(int(v)); }, t.skillCd(), 0,
                cooling)
      .SetEase(Ease::Linear)
      .SetTarget(this)
      .OnComplete([cd] {
        if (ui::Text* c = cd.Get()) {
          c->text = "0";
          c->gameObject()->SetActive(false);
        }
      });
  Handle<UICanvasControllerInput> self(this);
  auto ready = [self] { if (self) self->Skill(); };
  if (ui::Image* f = SKillCD.Get()) FillTo(*f, 1, 0, cooling).OnComplete(ready);
  else TimeManager::DelayCallBack(cooling, ready);
}

void UICanvasControllerInput::PressEvolve() {
  Protection::Hold(Guard::Growth);
  SetUsable(EvolveBtn, false);
  Click();
  Analytics::Event("clickEvolution");
  if (PlayerCtrl* pc = PlayerCtrl::Instance()) pc->canMove = false;
  if (openRoleSelect) openRoleSelect();
  else Unconnected("the role selection");
  SetShown(EvolveBtn, false);
}

// ---------------------------------------------------------------------------
// [SECTION] Videos: the experience boost and the egg call

void UICanvasControllerInput::StartExpBoost() {
  SetUsable(ExpUpBtn, false);
  Protection::End(videoGuard_);
  TipLine::Tip("3分钟内,击败怪物将大幅提升经验值!");
  rules::ExpBoost::Start(OtherSetting::Instance().ExpRate, kBoostSeconds);
  WaitForBoostEnd();
}

// A boost started in an earlier stay still runs for what is left of it (and
// no longer): its button stays taken until then.
void UICanvasControllerInput::WaitForBoostEnd() {
  const double left = rules::ExpBoost::Remaining();
  if (left <= 0) return;
  SetUsable(ExpUpBtn, false);
  Handle<UICanvasControllerInput> self(this);
  TimeManager::DelayCallBack(float(left), [self] {
    if (self && rules::ExpBoost::Remaining() <= 0) self->EndExpBoost();
  });
}

void UICanvasControllerInput::EndExpBoost() {
  SetUsable(ExpUpBtn, true);
  if (ui::Text* t = expText.Get()) t->text = "经验提升";
  totalTime = kBoostSeconds;
}

void UICanvasControllerInput::EggFallVideo() {
  Handle<UICanvasControllerInput> self(this);
  Video(videoGuard_, [self] {
    if (!self) return;
    Protection::End(self->videoGuard_);
    SetUsable(self->EggCallBtn, false);
    SetShown(self->EggFallPanel, false);
    TipLine::Tip("5s后神蛋降临!");
    EventBus::Publish(ev::EggComingEvent{});
    if (ui::Button* b = self->EggCallBtn.Get())
      if (Transform* shade = b->transform().Find("EggCallCD"))
        if (auto* img = shade->gameObject()->GetComponent<ui::Image>()) FillTo(*img, 1, 0, 10);
    TimeManager::DelayCallBack(10, [self] {
      if (self) SetUsable(self->EggCallBtn, true);
    });
  });
}

}  // namespace yishou
