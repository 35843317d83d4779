/*
 * Decides whether a blow lands, how much it takes and who hears of it, for bodies whose hit points
 * sit in one of three stores. Strike runs the whole path: Exposed filters, HitDamage computes,
 * Change writes the hit points and calls the owner's reaction, then the layer may move and the
 * hooks run. The accessors switch on the store, so Strike need not know where the numbers live.
 * The beast's body and the hook list are shared by the whole program.
 */
#include "game/rules/Health.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "game/data/EnemyTable.h"
#include "game/data/PlayerTable.h"
#include "game/rules/Protection.h"

namespace yishou::rules {

const char* HitSourceName(HitSource s) {
  switch (s) {
    case HitSource::Bite: return "bite";
    case HitSource::Skill: return "skill";
    case HitSource::Sweep: return "sweep";
    case HitSource::EnemyBite: return "enemyBite";
    case HitSource::BossSkill: return "bossSkill";
    case HitSource::Wave: return "wave";
    case HitSource::Claw: return "claw";
  }
  return "?";
}

bool RespectsProtection(HitSource s) { return s == HitSource::EnemyBite || s == HitSource::Wave; }

bool IgnoresDefence(HitSource s) { return s == HitSource::BossSkill || s == HitSource::Wave; }

void Health::Own(float hp, float maxHp) {
  store_ = Store::Own;
  record_ = nullptr;
  hp_ = hp;
  maxHp_ = maxHp;
}

// Keeps a pointer, not a copy, so the record must stay at the same address for as long as this
// health is used.
void Health::Bind(EnemyInfo& record) {
  store_ = Store::Record;
  record_ = &record;
}

namespace {
Handle<Health>& BeastBody() {
  static Handle<Health> h;
  return h;
}
}  // namespace

void Health::BindBeast() {
  store_ = Store::Beast;
  record_ = nullptr;
  BeastBody() = Handle<Health>(this);
}

Health* Health::Beast() { return BeastBody().Get(); }

float Health::Hp() const {
  switch (store_) {
    case Store::Record: return record_->hp;
    case Store::Beast: return PlayerTable::Instance().hp;
    case Store::Own: break;
  }
  return hp_;
}

float Health::MaxHp() const {
  switch (store_) {
    case Store::Record: return record_->maxHp;
    case Store::Beast: return PlayerTable::Instance().maxHp;
    case Store::Own: break;
  }
  return maxHp_;
}

float Health::Def() const {
  switch (store_) {
    case Store::Record: return record_->def;
    case Store::Beast: return PlayerTable::Instance().def;
    case Store::Own: break;
  }
  return 0;
}

void Health::SetHp(float hp) {
  switch (store_) {
    case Store::Record: record_->hp = hp; return;
    // Only the beast's store clamps; a record or an own store may go below 0, which Alive and the
    // kill test also count as dead.
    case Store::Beast: PlayerTable::Instance().hp = std::max(hp, 0.f); return;
    case Store::Own: hp_ = hp; return;
  }
}

void Health::Change(float damage) {
  // Written first, so the owner's reaction already reads the new hit points.
  SetHp(Hp() - damage);
  if (onChange) onChange(damage);
}

Health& Health::Attach(GameObject& go, const HitRules& rules, std::function<void(float)> onChange) {
  Health* h = go.GetComponent<Health>();
  if (!h) h = go.AddComponent<Health>();
  h->rules = rules;
  h->onChange = std::move(onChange);
  return *h;
}

Health* Health::Of(GameObject* go) { return go ? go->GetComponentInParent<Health>() : nullptr; }

bool Exposed(const Health& target, HitSource source) {
  if (!target.Alive()) return false;
  return !(target.rules.guarded && RespectsProtection(source) && Protection::Active());
}

float HitDamage(const Health& target, const Hit& hit, float factor) {
  if (hit.exact) return *hit.exact;
  const float def = IgnoresDefence(hit.source) ? 0.f : target.rules.strikerDefence ? hit.strikerDef : target.Def();
  const float rate = target.rules.zoneRate ? hit.rate : 1.f;
  // The floor is taken before the multipliers: attack 100 against defence 95 with floorShare 0.1
  // gives max(5, 10) = 10, and scale 2 with factor and rate 1 makes it 20.
  return std::max(hit.atk - def, hit.atk * target.rules.floorShare) * factor * hit.scale * rate;
}

HitReport Strike(Health& target, const Hit& hit) {
  HitReport r;
  if (!Exposed(target, hit.source)) return r;
  // Drawn for a blocked hit too, so that one seed gives one game.
  const float factor = hit.exact ? 1.f : Random::Range(0.85f, 1.15f);
  r.landed = true;
  r.damage = HitDamage(target, hit, factor);
  target.Change(r.damage);
  // Read back rather than computed, since the store may clamp and the reaction may have changed
  // the hit points again.
  r.hpAfter = target.Hp();
  r.killed = r.hpAfter <= 0;
  // The sweep swallows its victims whole: nothing is left lying to be eaten.
  if (r.killed && target.rules.deadLayer >= 0 && hit.source != HitSource::Sweep)
    target.gameObject()->layer = target.rules.deadLayer;
  HitHooks::Run(target, hit, r);
  return r;
}

namespace {
struct Hooked {
  HitHooks::Id id;
  HitHook hook;
};
std::vector<Hooked>& Hooks() {
  static std::vector<Hooked> h;
  return h;
}
}  // namespace

HitHooks::Id HitHooks::Add(HitHook hook) {
  static Id last = 0;
  Hooks().push_back({++last, std::move(hook)});
  return last;
}

void HitHooks::Remove(Id id) {
  auto& h = Hooks();
  h.erase(std::remove_if(h.begin(), h.end(), [id](const Hooked& x) { return x.id == id; }), h.end());
}

void HitHooks::Run(Health& target, const Hit& hit, const HitReport& report) {
  // A copy: a hook may add or remove hooks.
  const std::vector<Hooked> now = Hooks();
  // A hook removed during this run is still called from the copy; one added waits for a later run.
  for (const Hooked& h : now) h.hook(target, hit, report);
}

}  // namespace yishou::rules
