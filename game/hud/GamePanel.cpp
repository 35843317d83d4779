#include "game/hud/GamePanel.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/events/EventBus.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/SpriteFactory.h"
#include "game/data/EffectTable.h"
#include "game/data/Events.h"
#include "game/data/OtherSetting.h"
#include "game/data/PlayerTable.h"
#include "game/data/SharedTools.h"
#include "game/hud/LevelUpPanel.h"
#include "game/services/MusicManager.h"
#include "game/services/TipLine.h"
#include "game/player/PlayerCtrl.h"
#include "game/rules/Experience.h"
#include "game/rules/Progression.h"
#include "game/world/GameManager.h"

namespace yishou {
namespace {

void SetFill(const Handle<ui::Image>& img, float v) {
  if (ui::Image* i = img.Get()) i->SetFillAmount(v);
}
float FillOf(const Handle<ui::Image>& img) { return img ? img->fillAmount() : 0; }

// The trailing bar slides to the bar's new value (one slide at a time).
void Trail(const Handle<ui::Image>& img, float to, float seconds) {
  ui::Image* i = img.Get();
  if (!i) return;
  Tweens::Kill(i);
  Tween::To([img] { return FillOf(img); }, [img](float v) { SetFill(img, v); }, to, seconds)
      .SetEase(Ease::OutCubic)
      .SetTarget(i);
}

// Sets the object's own activity: the HUD hides its groups while the canvas
// itself is still waking, when the hierarchy activity reads false anyway.
void Show(const Handle<GameObject>& go, bool on) {
  if (GameObject* g = go.Get()) g->SetActive(on);
}
bool Showing(const Handle<GameObject>& go) { return go && go->activeInHierarchy(); }

GameObject* ModelNode() {
  PlayerCtrl* pc = PlayerCtrl::Instance();
  return pc ? pc->ModelNode.Get() : nullptr;
}

GameObject* SpawnEffect(EffectType type, GameObject* parent) {
  auto path = EffectTable::Instance().GetEffect(type);
  if (!path || !Resources::Has(*path)) {
    Log::Warn("GamePanel: no effect template for effect {}", int(type));
    return nullptr;
  }
  return Instantiate(Resources::Load(*path), parent);
}

void DestroyLater(const Handle<GameObject>& go, float delay) {
  if (GameObject* g = go.Get()) Destroy(g, delay);
}

void ScaleModelTo(glm::vec3 scale) {
  PlayerCtrl* pc = PlayerCtrl::Instance();
  if (GameObject* m = pc ? pc->PlayerModel.Get() : nullptr) DOScale(m->transform(), scale, 1);
}


bool BeastAlive() {
  PlayerCtrl* pc = PlayerCtrl::Instance();
  return !(pc && pc->isDie);
}


glm::vec4 ClassColour(const std::string& c, glm::vec4 keep) {
  if (c == "幼兽") return {1, 1, 1, 1};
  if (c == "猛兽") return {0.5425863f, 0.8396226f, 0.6316972f, 1};
  if (c == "荒兽") return {0.4392157f, 0.6705883f, 0.8f, 1};
  if (c == "幻兽") return {0.5215687f, 0.4f, 0.8039216f, 1};
  if (c == "神兽") return {0.8784314f, 0.4784314f, 0.1215686f, 1};
  return keep;
}

}  // namespace

void HitImgAnim::Play(const std::string& clip) {
  ui::Image* img = flash.Get();
  if (clip != "hit_img_anim" || !img) return;
  tween_.Kill();
  Handle<ui::Image> h = flash;
  tween_ = Tween::Custom({}, [h](float p) {
             if (ui::Image* i = h.Get()) i->color.a = 0.55f * (p < 0.25f ? p / 0.25f : (1 - p) / 0.75f);
           }, 0.45f)
               .SetEase(Ease::Linear)
               .SetTarget(img);
}

GamePanel* GamePanel::Instance() { return instance_.Get(); }

std::string GamePanel::ExpTip(float gain) {
  return "恭喜获得<color=#eee443>" + std::to_string(int(gain)) + "</color>点经验";
}

void GamePanel::Awake() {
  instance_ = Handle<GamePanel>(this);
  rules::Experience::Reset();  // a card of the last world never opens in this one
  Show(MonsterInfoObj, false);
  Show(ClassProgressObj, false);
  Show(EatProgressObj, false);
}

void GamePanel::OnEnable() {
  if (started_) return;
  started_ = true;
  InitData();
  Subscribe();
}

// Not every writer of the stored hit points announces it (a new model heals
// to full, regeneration ticks): the bars follow the stored values anyway.
void GamePanel::LateUpdate() {
  PlayerTable& t = PlayerTable::Instance();
  if (std::abs(FillOf(hpProgress) - std::clamp(t.hp / t.maxHp, 0.f, 1.f)) > 1e-4f) UpdatePlayerHp();
  if (!rules::Experience::Pending()) SetFill(expProgress, t.exp / t.maxExp);
}

void GamePanel::OnDestroy() {
  if (instance_.Get() == this) instance_ = {};
}

void GamePanel::Subscribe() {
  Handle<GamePanel> self(this);
  subscriptions_ += EventBus::On<ev::ShowHitImgAni>([self] {
    if (HitImgAnim* a = self ? self->hitAnim.Get() : nullptr) a->Play("hit_img_anim");
  });
  subscriptions_ += EventBus::On<ev::UpdatePlayerHp>([self] { self->UpdatePlayerHp(); });
  subscriptions_ +=
      EventBus::On<ev::UpdatePlayerExp>([self](const ev::UpdatePlayerExp& e) { self->UpdatePlayerExp(e.exp); });
  subscriptions_ +=
      EventBus::On<ev::ShowEnemyInfo>([self](const ev::ShowEnemyInfo& e) { self->ShowEnemyInfo(e.info, e.show); });
  subscriptions_ += EventBus::On<ev::UpDatePlayerInfo>([self] { self->InitData(); });
  subscriptions_ += EventBus::On<ev::InitData>([self] { self->InitData(); });
  subscriptions_ += EventBus::On<ev::Eating>([self] { self->PlayerEat(); });
  subscriptions_ += EventBus::On<ev::StartBigUp>([self](const ev::StartBigUp& e) { self->BigUp(e.index); });
}

void GamePanel::InitData() {
  PlayerTable& t = PlayerTable::Instance();
  const int lv = t.lv;
  // While the beast grows the stored class is already the next one but the
  // beast is still the old one: its portrait, class and name wait for the
  // new beast, whose arrival refreshes them.
  if (!growing_) {
    if (ui::Image* head = HeadProtrait.Get()) {
      const std::string portrait = t.headPortrait();
      head->sprite = ui::SpriteFactory::Get(ui::SpriteFactory::Has(portrait) ? portrait : "UI/Portrait");
    }
    const std::string cls = t.classInfo();
    if (ui::Text* c = classText.Get()) {
      c->color = ClassColour(cls, c->color);
      c->text = lv > 50 ? "神灵" : cls;
    }
    if (ui::Text* n = nameText.Get()) n->text = t.monsterName();
  }
  if (ui::Text* l = lvText.Get()) l->text = LevelText(lv);
  const float hpFill = t.hp / t.maxHp;
  SetFill(hpProgress, hpFill);
  Trail(hurtProgress, FillOf(hpProgress), 1);
  SetFill(expProgress, t.exp / t.maxExp);
}

void GamePanel::UpdatePlayerHp() {
  PlayerTable& t = PlayerTable::Instance();
  SetFill(hpProgress, t.hp / t.maxHp);
  const float now = FillOf(hpProgress);
  if (FillOf(hurtProgress) != now) Trail(hurtProgress, now, 1);
}

void GamePanel::UpdatePlayerExp(float gain) {
  MusicManager::PlaySound(Sound::ExperienceBlip);
  const rules::ExpOutcome out = rules::Experience::Gain(gain, BeastAlive());
  if (out.refused) return;
  TipLine::Tip(ExpTip(out.gain));
  ShowGain(out);
}

// What a credited gain did, shown: the bar, and for a level the effect, the
// model growing to its stored scale and the card a second later.
void GamePanel::ShowGain(const rules::ExpOutcome& out) {
  PlayerTable& t = PlayerTable::Instance();
  if (!out.level) {
    if (!out.held) SetFill(expProgress, t.exp / t.maxExp);
    return;
  }
  SetFill(expProgress, out.level->levels == 1 ? 1.f : t.exp / t.maxExp);
  Handle<GameObject> fx(SpawnEffect(EffectType::LvUp, ModelNode()));
  ScaleModelTo(t.originalScale);
  const rules::LevelSnapshot before = out.level->before;
  Handle<GamePanel> self(this);
  TimeManager::DelayCallBack(1, [self, before, fx] {
    GamePanel* p = self.Get();
    if (!p) return;
    if (LevelUpPanel* panel = p->LvUpPanel.Get()) panel->Show(before);
    MusicManager::PlaySound(Sound::LevelUpArpeggio);
    PlayerTable& t = PlayerTable::Instance();
    SetFill(p->expProgress, t.exp / t.maxExp);
    DestroyLater(fx, 2);
    p->ShowGain(rules::Experience::Release(BeastAlive()));
  });
}

void GamePanel::ShowEnemyInfo(EnemyInfo info, bool show) {
  if (!show) {
    Show(MonsterInfoObj, false);
    return;
  }
  if (!Showing(MonsterInfoObj)) {
    Show(MonsterInfoObj, true);
    SetFill(MonsterHurtProgress, 1);
  }
  if (ui::Text* n = MonsterName.Get()) n->text = info.aiName;
  if (ui::Text* l = MonsterLv.Get()) l->text = LevelText(info.lv);
  if (ui::Image* icon = MonsterHeadIcon.Get(); icon && ui::SpriteFactory::Has(info.headPortrait))
    icon->sprite = ui::SpriteFactory::Get(info.headPortrait);
  SetFill(MonsterHPProgress, info.hp / info.maxHp);
  const float fill = FillOf(MonsterHPProgress);
  if (FillOf(MonsterHurtProgress) != fill) Trail(MonsterHurtProgress, fill, 0.5f);
  float shown = info.hp;
  if (fill <= 0) {
    shown = 0;
    Show(MonsterInfoObj, false);
  }
  if (ui::Text* h = MonsterHp.Get()) h->text = HpText(shown, info.maxHp);
}

void GamePanel::BigUp(int index) {
  MusicManager::PlaySound(Sound::GrowthWhoosh);
  // The bar shows only part of the sequence; a second start before the new
  // beast stands would grant a second free level and a second beast.
  if (Showing(ClassProgressObj) || growing_) return;
  growing_ = true;
  rules::GrowToNextClass(index, BeastAlive());
  GameObject* node = ModelNode();
  GameObject* parent = node && node->transform().parent() ? node->transform().parent()->gameObject() : node;
  Handle<GameObject> growFx(SpawnEffect(EffectType::BigUping, parent));
  if (GameObject* g = growFx.Get()) {
    g->transform().SetLocalPosition({0, 0.3f, 0});
    g->transform().SetLocalScale(glm::vec3(1.8f));
  }
  Show(ClassProgressObj, true);
  SetFill(classProgress, 0);
  Handle<GamePanel> self(this);
  Handle<ui::Image> bar = classProgress;
  Tween::FromTo([bar](float v) { SetFill(bar, v); }, 0, 1, OtherSetting::Instance().BigUpTime)
      .SetTarget(this)
      .OnComplete([self, growFx, index] {
        GamePanel* p = self.Get();
        if (!p) return;
        MusicManager::PlaySound(Sound::ChordBloom);
        Show(p->ClassProgressObj, false);
        Show(growFx, false);
        Handle<GameObject> overFx(SpawnEffect(EffectType::BigUpOver, ModelNode()));
        TimeManager::DelayCallBack(0.8f, [self, index] {
          if (GamePanel* p = self.Get()) p->SwapModel(index);
        });
        DestroyLater(growFx, 2);
        DestroyLater(overFx, 3);
      });
}

void GamePanel::SwapModel(int index) {
  PlayerCtrl* pc = PlayerCtrl::Instance();
  GameObject* old = pc ? pc->PlayerModel.Get() : nullptr;
  Handle<GamePanel> self(this);
  auto install = [self, index] {
    GamePanel* p = self.Get();
    if (!p) return;
    PlayerCtrl* pc = PlayerCtrl::Instance();
    if (GameObject* m = pc ? pc->PlayerModel.Get() : nullptr) Destroy(m);
    PlayerTable& t = PlayerTable::Instance();
    if (pc) {
      pc->InitInfo(true);
      pc->canMove = true;
    }
    p->growing_ = false;
    EventBus::Publish(ev::BigUpSuccess{});
    p->InitData();
    p->ShowClassInfo(t.monsterName(), t.classInfo(), t.describe());
    TimeManager::DelayCallBack(1, [] {
      if (PlayerTable::Instance().classInfo() == "猛兽") EventBus::Publish(ev::ShowSkillTip{});
    });
  };
  if (!old) {
    install();
    return;
  }
  DOScale(old->transform(), 0.f, 0.1f).OnComplete(install);
}

glm::vec3 GamePanel::BannerPlace(glm::vec2 canvas) {
  // The neighbours' edges, in canvas units: the beast's card ends 468 from
  // the left and the enemy card under it 416; the prop card button starts 472
  // from the right, the minimap 212; the top-right widgets other than the
  // minimap end 155 under the top; the side buttons' row starts 510 above
  // the bottom.
  constexpr float kW = 236, kH = 90, kScale = 1.4f, kGap = 8;
  const float band = canvas.x - 468 - 472 - 2 * kGap;  // the free width at the top
  const float fit = std::min(kScale, band / kW);
  const float top = 155 + kGap, room = canvas.y - 510 - kGap - top;
  // At the top while it fits there nearly whole; on a narrow window lower,
  // between the enemy card and the minimap, where there is height for it.
  if (fit >= 1.2f || room < kH * kScale) return {(468 - 472) / 2.f, -146, std::max(1.f, fit)};
  return {(416 - 212) / 2.f, -(top + kH * kScale / 2), kScale};
}

void GamePanel::ShowClassInfo(const std::string& name, const std::string& classinfo, const std::string& desc) {
  GameObject* banner = ClassInfoObj.Get();
  if (!banner) return;
  Show(ClassInfoObj, true);
  Tweens::Kill(banner);
  ui::RectTransform* rt = ui::Rt(banner);
  const ui::RectTransform* hud = rt->parentRect();
  const glm::vec3 place = BannerPlace(hud ? hud->rect().size() : glm::vec2(1280, 720));
  DOScale(banner->transform(), place.z, 0.8f).SetEase(Ease::Linear);
  Handle<ui::RectTransform> r(rt);
  Tween::To([r] { return r ? glm::vec3(r->anchoredPosition, 0) : glm::vec3(0); }, [r](glm::vec3 v) {
    if (ui::RectTransform* x = r.Get()) x->anchoredPosition = glm::vec2(v);
  }, glm::vec3(place.x, place.y, 0), 0.8f).SetTarget(banner);
  if (ui::Text* t = classname.Get()) t->text = name;
  if (ui::Text* t = classInfo.Get()) t->text = classinfo;
  if (ui::Text* t = classdesc.Get()) t->text = desc;
  Handle<GameObject> h(banner);
  TimeManager::DelayCallBack(5, [h] {
    GameObject* b = h.Get();
    if (!b) return;
    DOScale(b->transform(), 0.f, 0.5f).SetEase(Ease::Linear).OnComplete([h] { Show(h, false); });
  });
}

void GamePanel::PlayerEat() {
  Show(EatProgressObj, true);
  SetFill(EatProgress, 0);
  Handle<ui::Image> bar = EatProgress;
  Handle<GameObject> group = EatProgressObj;
  if (ui::Image* i = bar.Get()) Tweens::Kill(i);
  Tween::FromTo([bar](float v) { SetFill(bar, v); }, 0, 1, OtherSetting::Instance().EatSpeed)
      .SetEase(Ease::Linear)
      .SetTarget(bar.Get())
      .OnComplete([group] { Show(group, false); });
}

}  // namespace yishou
