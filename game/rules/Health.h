// Hit points of everything that can be hurt (the beast, enemies, bosses, the
// divine egg, dragon claws) and the one hit function every damage path goes
// through: the bite, an enemy's or a boss's bite, a boss's ground circle, the
// sea boss's water, the beast's skills and staged area pulses, a falling
// claw and the growth sweep. One formula, one place where the feedback of a
// landed hit (numbers, shake, blood, the enemy card) runs.
#pragma once
#include <functional>
#include <optional>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace yishou {
struct EnemyInfo;
}

namespace yishou::rules {

// Who struck; a hit's look and whether the beast's protection holds follow from it.
enum class HitSource : int {
  Bite,       // the beast's bite
  Skill,      // the beast's skill zones and the staged effect's pulses
  Sweep,      // the growth sweep swallowing what stands near a growing beast
  EnemyBite,  // an enemy's or a boss's melee bite
  BossSkill,  // a boss's ground circle
  Wave,       // the sea boss's water
  Claw,       // a falling dragon claw
};
const char* HitSourceName(HitSource s);

// The beast's protection tokens turn away bites and water; a boss's ground
// circle was shown long enough to be left, and a claw's ring warns before
// it lands, so neither looks at them.
bool RespectsProtection(HitSource s);

// A boss's ground circle and the sea boss's water strike whole: the beast's
// defence does not count against them.
bool IgnoresDefence(HitSource s);

// How a body takes hits: data the one hit function reads, not branches in
// the callers.
struct HitRules {
  // Eggs and claws are worn down by the striker's attack less the striker's
  // own defence; everyone else subtracts their own.
  bool strikerDefence = false;
  // A skill zone's rate does not reach claws: they take one plain skill hit.
  bool zoneRate = true;
  // The beast's protection applies (only the beast holds tokens).
  bool guarded = false;
  // The layer a body that a hit leaves at 0 moves to, to be eaten (the
  // owner sets "EnemyDie" or "EggDie"); -1 for the beast, whose death is its
  // own sequence.
  int deadLayer = -1;
  // The floating number's size over it (bosses are drawn at a far smaller scale).
  float textSize = 100;
  // A share of the striker's attack that gets through whatever the defence
  // (after the skill multiplier and zone rate): a boss whose defence was
  // above a beast's attack could not be hurt by it at all, and its realm has
  // no way out before it falls.
  float floorShare = 0;
  // Which card of the HUD shows its hits: none, an enemy's (hidden 5 s
  // later) or a boss's (kept).
  enum class Card : int { None, Enemy, Boss } card = Card::None;
};

// The floor for the four bosses (the sea boss included).
inline constexpr float kBossFloorShare = 0.1f;

// One blow, as its striker sees it.
struct Hit {
  HitSource source = HitSource::Bite;
  float atk = 0;          // the striker's attack
  float strikerDef = 0;   // the striker's own defence (eggs and claws subtract it)
  float scale = 1;        // the beast's skill damage multiplier
  float rate = 1;         // a zone's rate, or a staged pulse's
  // A fixed amount instead of the formula (a claw's kill, the sweep): no
  // defence, no random factor.
  std::optional<float> exact = std::nullopt;
  // Where a landed hit splashes blood; none for no splash.
  std::optional<glm::vec3> bloodAt = std::nullopt;
};

class Health;

// What a hit did.
struct HitReport {
  bool landed = false;  // false: the target was already down or protected
  float damage = 0;
  float hpAfter = 0;
  bool killed = false;  // this hit took it to 0
};

// What runs after a landed hit. Registered from above (the HUD's numbers,
// the camera, effects): the rules know no screen.
using HitHook = std::function<void(Health& target, const Hit& hit, const HitReport& report)>;

class Health : public Component {
 public:
  static constexpr const char* kTypeName = "Health";

  HitRules rules;

  // Where the hit points are kept: here (eggs, claws), in a brain's working
  // record (enemies and bosses: events and the HUD carry that record), or in
  // the beast's stored stats (they outlive the world).
  void Own(float hp, float maxHp);
  void Bind(EnemyInfo& record);  // the record belongs to a component of this object
  void BindBeast();

  float Hp() const;
  float MaxHp() const;
  bool Alive() const { return Hp() > 0; }
  // The body's own defence: its record's, the beast's, or none.
  float Def() const;
  // The record a hit changes, for an enemy or a boss; null otherwise.
  EnemyInfo* Record() const { return record_; }

  // Takes `damage` (negative heals) and runs the owner's reaction. The
  // beast's stored hit points never go below 0. The callers the description
  // names (`UpdateEnemyHp`, `UpdatePlayerHp`) are fronts over this.
  void Change(float damage);
  void SetHp(float hp);

  // The owner's reaction to a change (an enemy's flinch and flight, the
  // beast's death): set by the component that owns the body.
  std::function<void(float damage)> onChange;

  // The health of `go` (made when it has none), with the owner's rules and
  // reaction; the owner keeps the answer. The reaction is dropped with the owner.
  static Health& Attach(GameObject& go, const HitRules& rules, std::function<void(float damage)> onChange);
  template <class Owner>
  static Health& Attach(Owner& owner, const HitRules& rules, void (Owner::*react)(float damage)) {
    Handle<Owner> self(&owner);
    return Attach(*owner.gameObject(), rules, [self, react](float damage) {
      if (Owner* o = self.Get()) (o->*react)(damage);
    });
  }
  // The health of an object or of a collider's object below it; null otherwise.
  static Health* Of(GameObject* go);
  // The beast's body (the last health bound to the stored stats and not
  // destroyed); null outside the world. What bites the beast finds it here.
  static Health* Beast();

 private:
  enum class Store : int { Own, Record, Beast } store_ = Store::Own;
  float hp_ = 0, maxHp_ = 0;
  EnemyInfo* record_ = nullptr;
};

// Whether `source` may hurt `target` now: it is standing, and the beast's
// protection does not turn this kind of blow away. Callers that wind up
// before the blow (a boss's smoke) ask first; Strike asks again.
bool Exposed(const Health& target, HitSource source);

// The damage of one hit on `target` with the random factor `factor`:
// (attack − defence, never below 0) × factor × scale × rate, or the exact
// amount. A defence above the attack blocks the hit rather than healing
// the target, so more defence never means more damage.
float HitDamage(const Health& target, const Hit& hit, float factor);

// The one hit function. Nothing when the target is down or protected (and
// then no random factor is drawn, so a seed keeps its story); otherwise the
// damage, the owner's reaction, the body's layer once broken, then every
// registered hook.
HitReport Strike(Health& target, const Hit& hit);

class HitHooks {
 public:
  using Id = int;
  static Id Add(HitHook hook);
  static void Remove(Id id);
  static void Run(Health& target, const Hit& hit, const HitReport& report);
};

}  // namespace yishou::rules
