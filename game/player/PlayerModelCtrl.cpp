/*
 * Turns animation events and trigger contacts on the beast's model into bites, meals and feedback.
 * Trigger callbacks keep isCanEat and isIn up to date; AttackEvent then runs Atk on living targets
 * and, while isCanEat is set, Eat on defeated ones, both picking from the ordered list InReach
 * builds. A meal spreads over tweens and delayed callbacks that release the flags, publish
 * experience and record boss defeats. Movement speed and facing belong to the PlayerCtrl instance,
 * so the feedback methods change that object, while FixedUpdate drives the time dip and the turn
 * toward chaseTarget.
 */
#include "game/player/PlayerModelCtrl.h"

#include <algorithm>

#include "engine/assets/Resources.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/events/EventBus.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/FloatingText.h"
#include "engine/render/Outline.h"
#include "engine/render/RenderSystem.h"
#include "engine/tween/Tween.h"
#include "game/data/Events.h"
#include "game/data/OtherSetting.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/data/SharedTools.h"
#include "game/data/SkillTable.h"
#include "game/effects/Dissolve.h"
#include "game/services/Analytics.h"
#include "game/services/MusicManager.h"
#include "game/services/TipLine.h"
#include "game/player/Egg.h"
#include "game/player/Item.h"
#include "game/player/CastableSkill.h"
#include "game/player/PlayerCtrl.h"
#include "game/enemies/Trap.h"
#include "game/player/PlayerView.h"
#include "game/player/WorldLink.h"
#include "game/enemies/BossAI.h"
#include "game/enemies/EnemyAi.h"

namespace yishou {

namespace {


void SetExperienceEffect(bool on) {
  if (PlayerCtrl* pc = PlayerCtrl::Instance()) MyTools::SetActive(pc->ExperienceEffect.Get(), on);
}

// The player's own outlineEffect wins over the shared instance, which serves when there is no
// player or its handle is empty. With neither, nothing happens.
void SetOutlinePass(bool on) {
  PlayerCtrl* pc = PlayerCtrl::Instance();
  OutlineEffect* fx = pc && pc->outlineEffect ? pc->outlineEffect.Get() : OutlineEffect::Instance();
  if (fx) fx->SetEnabled(on);
}

void PublishExp(float exp) {
  SetExperienceEffect(true);
  EventBus::Publish(ev::UpdatePlayerExp{exp});
}

// Picks at random among the first n clips, or among fewer when the list is shorter: n = 3 with two
// clips draws from two. An empty list gives null, so callers test the result. The pointer aims
// into the caller's vector and holds only while that vector is unchanged.
const AudioClipPtr* PickFirst(const std::vector<AudioClipPtr>& clips, int n) {
  int count = std::min<int>(n, int(clips.size()));
  return count > 0 ? &clips[size_t(Random::Range(0, count))] : nullptr;
}

GameObject* OutlineNodeOf(GameObject& go) {
  if (auto* ai = go.GetComponent<EnemyAi>())
    if (GameObject* node = ai->OutLineNode.Get()) return node;
  return &go;
}
}  // namespace

// Five percent of the base radius is added per level, not compounded: with AtkRadius 2.5, level 60
// gives 2.5 * 1.5 = 3.75. Level 50 gives a factor of exactly 1, so the radius does not jump where
// the growth starts.
float PlayerModelCtrl::BiteRadius(int lv) const {
  return lv >= 50 ? AtkRadius * (1 + 0.05f * float(lv - 50)) : AtkRadius;
}

glm::vec3 PlayerModelCtrl::AtkPoint() const {
  return AtkPos ? AtkPos->transform().position() : transform().position();
}

// A big beast's mouth sits metres above a low target (the sea boss lies in
// the water, a cub at a 神兽's feet): a sphere at the mouth alone passed over
// them, and every bite missed. The reach runs from the mouth down to the
// feet, the mouth's own finds first; hidden colliders are skipped.
std::vector<Collider*> PlayerModelCtrl::InReach(float radius, int layerMask) const {
  // Spheres step down by one radius, so neighbours overlap. With the mouth at height 6, feet at 0
  // and radius 2.5, they sit at 6, 3.5 and 1, and the last already reaches the feet. Without a
  // player the feet count as mouth height, which leaves a single sphere.
  const glm::vec3 mouth = AtkPoint();
  PlayerCtrl* pc = PlayerCtrl::Instance();
  const float feet = pc ? pc->transform().position().y : mouth.y;
  std::vector<Collider*> out;
  for (float y = mouth.y;; y -= radius) {
    for (Collider* c : Physics::OverlapSphere({mouth.x, std::max(y, feet), mouth.z}, radius, layerMask))
      if (c->gameObject()->activeInHierarchy() && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    // The radius test is what ends the loop for a zero or negative radius, where y would never
    // come down to the feet.
    if (y - radius <= feet || radius <= 0) break;
  }
  return out;
}

void PlayerModelCtrl::Start() {
  const std::string skillTemplate = PlayerTable::Instance().skill();
  // A beast without a skill still publishes the event, with false and empty texts, so listeners
  // hear about both cases.
  if (skillTemplate.empty()) {
    EventBus::Publish(ev::EnableSkill{false, std::string(), std::string()});
    return;
  }
  // A SkillGo or skill that is already set is kept; otherwise the prefab is created under this
  // model and its CastableSkill looked up. If either step fails, skill stays empty and the cast
  // branches of Atk and Eat do nothing.
  if (!SkillGo) {
    if (PrefabPtr prefab = Resources::Load(skillTemplate)) SkillGo = Instantiate(prefab, gameObject());
  }
  if (!skill && SkillGo) skill = SkillGo->GetComponent<CastableSkill>();
  // The fallback name is what follows the last slash, so "A/B" gives "B". Without a slash
  // find_last_of returns npos, and npos + 1 wraps to 0, which keeps the whole string. A matching
  // table row replaces the name and supplies the icon; if several match, the last one wins.
  std::string name = skillTemplate.substr(skillTemplate.find_last_of('/') + 1), icon;
  for (const SkillInfo& s : SkillTable::Instance().skillInfos)
    if (s.skillPrefab == skillTemplate) { name = s.skillName; icon = s.skillIcon; }
  EventBus::Publish(ev::EnableSkill{true, name, icon});
  PlayerPrefs::SetString(keys::SkillUnlockKey(name), name);
  Write(keys::CurrentSkillName, name);
}

// These strings must match the event names in the animation clips exactly. The false result tells
// the caller that the event was not handled here.
bool PlayerModelCtrl::OnAnimationEvent(const std::string& function) {
  if (function == "AttackEvent") AttackEvent();
  else if (function == "AttackOverEvent") AttackOverEvent();
  else if (function == "HurtAnimEvent") HurtAnimEvent();
  else if (function == "PlayRunSound") PlayRunSound();
  else return false;
  return true;
}

// Living and defeated targets are searched on different layers, so Atk and Eat do not compete for
// the same collider layer. SetFreeSkill is read once, so both calls see the same mode.
void PlayerModelCtrl::AttackEvent() {
  PlayerCtrl* pc = PlayerCtrl::Instance();
  const bool freeSkill = pc && pc->SetFreeSkill;
  Atk(freeSkill);
  if (isCanEat) Eat(freeSkill);
}

void PlayerModelCtrl::Atk(bool isSetFreeSkill) {
  if (isSetFreeSkill) {
    if (CastableSkill* sk = skill.Get()) sk->SetFree();
    return;
  }
  const float radius = BiteRadius(PlayerTable::Instance().lv);
  std::vector<Collider*> cols = InReach(radius, LayerMask::GetMask({"Enemy", "Egg"}));
  if (cols.empty()) {
    PlaySound(atk);  // jaws closing on air
    return;
  }

  if (const AudioClipPtr* c = PickFirst(audioHits, 3)) PlaySound(*c);
  // Feedback starts before the target's kind is known, so it also plays when a branch below ends
  // without a strike. The flinch drops the run speed to 0 and eases it back over one second; the
  // time dip lasts one second of fixed steps.
  SpeedChangeAni(0.5f);
  FrameFrozen(1);

  const PlayerTable& t = PlayerTable::Instance();
  rules::Hit bite{.source = rules::HitSource::Bite, .atk = t.atkValue, .strikerDef = t.def};
  bite.bloodAt = AtkPoint();
  // One bite strikes at most one target. InReach lists the mouth's own finds first, so the front
  // collider's tag picks the branch; only the boss case searches the rest of the list.
  GameObject& first = *cols[0]->gameObject();
  if (first.CompareTag("Prop")) {
    chaseTarget = &first;
    isFocusEnemy = true;
    Egg* egg = first.GetComponentInParent<Egg>();
    CurrentEgg = egg;
    if (egg) rules::Strike(egg->Body(), bite);
  } else if (first.CompareTag("Hand")) {
    chaseTarget = &first;
    isFocusEnemy = true;
    CurrentTrap = &first;
    if (Trap* trap = Trap::Of(&first)) rules::Strike(trap->Body(), bite);
  } else if (first.CompareTag("Enemy")) {
    EnemyAi* ai = first.GetComponentInParent<EnemyAi>();
    if (!ai) return;
    chaseTarget = ai->gameObject();
    isFocusEnemy = true;
    // The beast still turns toward a body that is no longer alive, but the bite ends here without
    // a strike.
    if (!ai->Body().Alive()) return;
    // The enemy's die clip sounds on the first bite only. isFirst is armed again by a bite that
    // kills, so the next enemy bitten after a kill cries out too.
    if (isFirst) {
      ai->PlaySound(ai->die);
      isFirst = false;
    }
    if (rules::Strike(ai->Body(), bite).killed) isFirst = true;
  } else {
    // Not faced: the boss is far larger than the beast.
    auto boss = std::find_if(cols.begin(), cols.end(), [](Collider* c) { return c->gameObject()->CompareTag("Boss"); });
    if (boss == cols.end()) return;
    if (BossAI* bossAi = BossAI::Of((*boss)->gameObject())) rules::Strike(bossAi->Body(), bite);
  }
}

namespace {
struct BossRow {
  keys::IntKey key;
  const char* event;
  const char* tip;
};
// The row index is the numeric enemy type, so the order here must follow the EnemyType values 0 to
// 3. StoreBossDefeat and BossBookkeeping both check that range before indexing.
const BossRow kBossRows[4] = {
    {keys::ScoIsDead, "defeatFirstBoss", "成功击败<color=#ffff00>魔鏖巨蝎</color>!"},
    {keys::ApeIsDead, "defeatSecondBoss", "成功击败<color=#ffff00>齐天巨猿</color>!"},
    {keys::DarIsDead, "defeatThirdBoss", "成功击败<color=#ffff00>炼狱魔龙</color>!"},
    {keys::KunIsDead, "defeatFourthBoss", "成功击败<color=#ffff00>噬月巨鲲</color>!"},
};

// The defeat is stored with the meal itself: the tip and the win come seconds
// later on game time, which a question that holds the world still (the exit
// rising under the beast) can delay, and a quit then must not lose the boss.
void StoreBossDefeat(int enemyType) {
  if (enemyType >= 0 && enemyType <= 3) Write(kBossRows[enemyType].key, 1);
}
}  // namespace

void PlayerModelCtrl::Eat(bool isSetFreeSkill) {
  if (isSetFreeSkill) {
    if (CastableSkill* sk = skill.Get()) sk->SetFree();
    return;
  }
  // Eating reaches 5 units beyond the base radius, 7.5 with the default 2.5, and unlike the bite
  // it does not grow with level.
  std::vector<Collider*> cols = InReach(AtkRadius + 5, LayerMask::GetMask({"EnemyDie", "EggDie"}));
  if (cols.empty()) return;

  EventBus::Publish(ev::Eating{});
  EventBus::Publish(ev::EndToEat{});

  GameObject& first = *cols[0]->gameObject();
  // A burst of light over the eaten body. Only a look: a game nobody draws
  // makes no such object, so its seeded story stays the same.
  if (const RenderBackend* b = RenderSystem::backend(); b && b->wantsFrames() && Resources::Has("Effect/EatBurst"))
    if (GameObject* fx = Instantiate(Resources::Load("Effect/EatBurst"), first.transform().position() + glm::vec3(0, 0.6f, 0),
                                     glm::quat(1, 0, 0, 0)))
      Destroy(fx, 2);
  // The callbacks below may run after this model is gone, so they hold a handle and look it up
  // again instead of capturing this.
  Handle<PlayerModelCtrl> self(this);
  // Both flags go together: isCanEat stops further meals, and clearing isIn lets the next
  // OnTriggerStay accept another body.
  auto clearEat = [self] {
    if (PlayerModelCtrl* m = self.Get()) m->isIn = m->isCanEat = false;
  };

  if (first.CompareTag("Prop")) {
    GameObject* eggGo = first.GetComponentInParent<Egg>() ? first.GetComponentInParent<Egg>()->gameObject() : &first;
    if (WorldLink::showEggPopup) WorldLink::showEggPopup();
    else Log::Warn("PlayerModelCtrl: no game manager for the egg pop-up");
    Handle<GameObject> egg(eggGo);
    DOScale(eggGo->transform(), 0.f, 0.4f).OnComplete([egg] {
      Analytics::Event("eatEgg");
      if (GameObject* g = egg.Get()) Destroy(g);
    });
    SetExperienceEffect(false);
    // The reward is fixed now, at the level of the moment: level 10 gives between 800 and 1200.
    // The effect is switched off first, so PublishExp visibly switches it on again a second later.
    const float exp = Random::Range(0.8f, 1.2f) * (float(PlayerTable::Instance().lv) * 100);
    TimeManager::DelayCallBack(1, [clearEat, exp] {
      clearEat();
      PublishExp(exp);
    });
  } else if (first.CompareTag("Enemy")) {
    EnemyAi* ai = first.GetComponentInParent<EnemyAi>();
    if (!ai) return;
    GameObject* body = ai->gameObject();
    Handle<GameObject> bodyH(body);
    Handle<GameObject> outlineNode(OutlineNodeOf(*body));
    auto removeOutline = [outlineNode] {
      if (GameObject* n = outlineNode.Get())
        if (auto* o = n->GetComponent<Outline>()) Destroy(o);
    };
    Tween shrink = DOScale(body->transform(), 0.f, 0.4f);
    // With a Dissolve, the flags and outline are released by the fade's second callback, and the
    // shrink only hides the body. Without one, the end of the shrink releases the flags, while the
    // outline component goes at once.
    if (Dissolve* fader = body->GetComponent<Dissolve>()) {
      shrink.OnComplete([bodyH] {
        if (GameObject* g = bodyH.Get()) g->SetActive(false);
      });
      fader->DoFade([] { SetOutlinePass(false); },
                    [removeOutline, clearEat] {
                      removeOutline();
                      SetExperienceEffect(false);
                      clearEat();
                    });
    } else {
      shrink.OnComplete([bodyH, clearEat] {
        if (GameObject* g = bodyH.Get()) g->SetActive(false);
        clearEat();
      });
      removeOutline();
      SetExperienceEffect(false);
    }
    // 巨鲲 is the one boss eaten through the "Enemy" tag, so its defeat is recorded in this branch;
    // the "Boss" branch below does the delayed bookkeeping for types 0 to 2 only.
    const int type = int(ai->currentEnemyInfo.enemyType);
    if (type == int(EnemyType::巨鲲)) {
      StoreBossDefeat(type);
      TimeManager::DelayCallBack(1, [self, type] {
        if (PlayerModelCtrl* m = self.Get()) m->BossBookkeeping(type);
      });
    }
    const float exp = ai->currentEnemyInfo.exp;
    TimeManager::DelayCallBack(1, [exp] { PublishExp(exp); });
  } else if (first.CompareTag("Boss")) {
    BossAI* bossAi = BossAI::Of(&first);
    EnemyInfo* info = bossAi ? &bossAi->currentEnemyInfo : nullptr;
    if (!info) {
      Log::Warn("PlayerModelCtrl: no record for boss \"{}\"", first.name);
      return;
    }
    const int type = int(info->enemyType);
    const float exp = info->exp;
    StoreBossDefeat(type);
    Handle<GameObject> bossH(&first);
    DOScale(first.transform(), 0.f, 0.4f);
    // Once the boss is gone the steps are spaced out: flags released and body hidden at once, the
    // experience effect off two seconds later, and the tip one second after that. The experience
    // itself is published one second after the meal starts, so its effect is lit before this
    // switches it off.
    auto onComplete = [self, bossH, clearEat, type] {
      clearEat();
      if (GameObject* g = bossH.Get()) g->SetActive(false);
      TimeManager::DelayCallBack(2, [self, type] {
        SetExperienceEffect(false);
        if (type >= 0 && type <= 2)
          TimeManager::DelayCallBack(1, [self, type] {
            if (PlayerModelCtrl* m = self.Get()) m->BossBookkeeping(type);
          });
      });
    };
    if (Dissolve* fader = first.GetComponent<Dissolve>()) {
      fader->DoFade([] { SetOutlinePass(false); }, onComplete);
    } else {
      SetOutlinePass(false);
      onComplete();
    }
    TimeManager::DelayCallBack(1, [exp] { PublishExp(exp); });
  }
}

// Runs from delayed callbacks, after Eat has already stored the defeat; storing it again writes
// the same 1. Only 巨鲲 leads on to the fanfare and the win panel.
void PlayerModelCtrl::BossBookkeeping(int enemyType) {
  if (enemyType < 0 || enemyType > 3) return;
  const BossRow& r = kBossRows[enemyType];
  StoreBossDefeat(enemyType);
  Analytics::Event(r.event);
  TipLine::Tip(r.tip);
  if (enemyType == int(EnemyType::巨鲲)) {
    MusicManager::PlayMusic(Music::VictoryFanfare);
    if (WorldLink::showWinPanel) WorldLink::showWinPanel();
    else Log::Warn("PlayerModelCtrl: no game manager for the win panel");
  }
}

// --- eat zone ---

void PlayerModelCtrl::OnEdibleSeen(GameObject& go, bool fromStay) {
  static const int enemyDie = LayerMask::NameToLayer("EnemyDie");
  static const int eggDie = LayerMask::NameToLayer("EggDie");
  if (go.layer == enemyDie && (go.CompareTag("Enemy") || go.CompareTag("Boss"))) {
    // Enter acts each time, while Stay acts once and then waits until isIn is cleared. Stay is
    // needed because a target defeated inside the zone changes layer without entering again.
    if (fromStay) {
      if (isIn) return;
      isIn = true;
    }
    isCanEat = true;
    GameObject* node = &go;
    if (go.CompareTag("Enemy")) {
      tmpEnemyAi = go.GetComponentInParent<EnemyAi>();
      node = OutlineNodeOf(go);
    } else {
      tmpBossAI = &go;
    }
    // Enter and Stay can both report the same body, so the component is added only if it is not
    // there yet.
    if (!node->GetComponent<Outline>()) node->AddComponent<Outline>();
    SetOutlinePass(true);
    EventBus::Publish(ev::CanEat{true});
  } else if (go.layer == eggDie) {
    if (fromStay) {
      if (!go.CompareTag("Prop") || isIn) return;
      isIn = true;
    }
    isCanEat = true;
    EventBus::Publish(ev::CanEat{true});
  }
}

void PlayerModelCtrl::OnTriggerEnter(Collider& other) {
  GameObject& go = *other.gameObject();
  if (go.layer == LayerMask::NameToLayer("Item")) {
    TmpItem = go.GetComponentInParent<Item>();
    // The event carries a null item when neither the collider's object nor a parent has an Item,
    // so listeners must allow for that.
    EventBus::Publish(ev::ShowItemInfo{true, TmpItem.Get()});
    return;
  }
  OnEdibleSeen(go, false);
}

void PlayerModelCtrl::OnTriggerStay(Collider& other) { OnEdibleSeen(*other.gameObject(), true); }

void PlayerModelCtrl::OnTriggerExit(Collider& other) {
  GameObject& go = *other.gameObject();
  if (go.layer == LayerMask::NameToLayer("EnemyDie") || go.layer == LayerMask::NameToLayer("EggDie")) {
    // Any edible body leaving clears the state, even if another is still inside. Because isIn is
    // cleared too, the next Stay for the remaining one sets it all again.
    isIn = false;
    SetOutlinePass(false);
    isCanEat = false;
    EventBus::Publish(ev::CanEat{false});
  } else if (go.layer == LayerMask::NameToLayer("Item")) {
    EventBus::Publish(ev::ShowItemInfo{false, go.GetComponentInParent<Item>()});
  }
}

// --- feedback ---

void PlayerModelCtrl::PlaySound(const AudioClipPtr& clip) {
  if (clip) AudioSystem::PlayAt(clip, transform().position(), EffectsVolume());
}

// Two steps a size tier, light to heavy: a cub patters, a 神兽 thuds.
void PlayerModelCtrl::PlayRunSound() {
  // Tiers are capped at 3, so a full set is eight clips. Tier 2 needs at least six and plays index
  // 4 or 5; a shorter list falls back to a random one of its first four.
  const int tier = std::min(int(PlayerTable::Instance().stateType), 3);
  if (audioSteps.size() >= size_t(2 * tier + 2)) PlaySound(audioSteps[size_t(2 * tier + Random::Range(0, 2))]);
  else if (const AudioClipPtr* c = PickFirst(audioSteps, 4)) PlaySound(*c);
}

void PlayerModelCtrl::HurtAnimEvent() {
  SpeedChangeAni(0.5f);
}

// CurrentEgg is the last egg bitten, and its handle is empty once that egg is destroyed, so an
// attack that follows other targets may still quiet it.
void PlayerModelCtrl::AttackOverEvent() {
  if (Egg* egg = CurrentEgg.Get()) {
    MyTools::SetActive(egg->HatchEffect.Get(), false);
    egg->PauseShake();
  }
}

// The recovery takes twice the interval. The tween aims at the cruise speed of its start, but each
// step is capped by the current one: if cruise falls from 9 to 6 midway, the speed stops at 6. The
// final step sets the current value exactly.
void PlayerModelCtrl::SpeedChangeAni(float interval) {
  PlayerCtrl* pc = PlayerCtrl::Instance();
  if (!pc) return;
  Handle<PlayerCtrl> h(pc);
  pc->RunSpeed = 0;
  // Back to the cruise speed as it is when the flinch ends: a sprint that
  // ended meanwhile leaves the beast's own speed.
  Tween::To([h] { return h ? h->RunSpeed : 0.f; }, [h](float v) { if (h) h->RunSpeed = std::min(v, h->cruiseSpeed); },
            pc->cruiseSpeed, 2 * interval)
      .SetTarget(static_cast<const Component*>(pc))
      .OnComplete([h] { if (h) h->RunSpeed = h->cruiseSpeed; });
}

void PlayerModelCtrl::FrameFrozen(float time) { ffTimeer = ffTimerTotal = time; }

void PlayerModelCtrl::FixedUpdate() {
  if (ffTimeer > 0) {
    ffTimeer -= Time::fixedDeltaTime;
    float k = ffTimerTotal > 0 ? std::clamp(1 - ffTimeer / ffTimerTotal, 0.f, 1.f) : 1.f;
    Time::timeScale = 0.5f + (1 - 0.5f) * k;
  }
  if (isFocusEnemy) FocusPlayer();
}

void PlayerModelCtrl::FocusPlayer() {
  PlayerCtrl* pc = PlayerCtrl::Instance();
  GameObject* target = chaseTarget.Get();
  if (!pc || !target) return;
  Transform& pt = pc->transform();
  glm::vec3 d = target->transform().position() - pt.position();
  // Dropping the height keeps the player upright while turning. The length test below avoids
  // normalizing a zero vector when the target is straight above or below, and the min keeps a long
  // step from turning past it.
  d.y = 0;
  if (glm::dot(d, d) > 1e-8f)
    pt.SetRotation(glm::slerp(pt.rotation(), LookRotation(glm::normalize(d)), std::min(1.f, Time::fixedDeltaTime * 20)));
  Handle<PlayerModelCtrl> self(this);
  // Each call queues a release, so the turn lasts about 0.1 seconds from the first one. The later
  // releases merely clear the same fields again.
  TimeManager::DelayCallBack(0.1f, [self] {
    if (PlayerModelCtrl* m = self.Get()) {
      m->chaseTarget = nullptr;
      m->isFocusEnemy = false;
    }
  });
}

}  // namespace yishou
