// Lives on every beast model: where the fight happens. The attack clip's hit
// frame resolves the bite (hit detection, damage, numbers, hit feedback),
// casts the equipped skill, or eats a defeated target (experience, boss
// kills, the win). It also watches the eat zone around the model, plays the
// model's sounds, slows the player after hits, dips the time scale and turns
// the player to face what it bit.
#pragma once
#include <string>
#include <vector>
#include "engine/audio/AudioClip.h"
#include "engine/core/Bounds.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace yishou {

class AudioSource;
class Egg;
class EnemyAi;
class Item;
class CastableSkill;
class Collider;

class PlayerModelCtrl : public Component {
 public:
  Handle<GameObject> AtkPos;       // bite centre and hit-effect point (the model itself when unset)
  float AtkRadius = 2.5f;
  Bounds bodyBounds{{-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}};  // the model's box before the class's scale; the camera frames by it
  Handle<GameObject> SkillGo;
  Handle<CastableSkill> skill;
  bool isFirst = true;
  Handle<Egg> CurrentEgg;
  Handle<GameObject> CurrentTrap;
  float ffTimeer = 0, ffTimerTotal = 0;
  Handle<GameObject> chaseTarget;
  bool isFocusEnemy = false;
  bool isIn = false;
  bool isCanEat = false;
  Handle<EnemyAi> tmpEnemyAi;
  Handle<GameObject> tmpBossAI;
  Handle<Item> TmpItem;
  Handle<AudioSource> audioSource;
  AudioClipPtr die;                      // the beast's death cry
  AudioClipPtr atk;                      // the bite's snap, heard alone when it closes on air
  AudioClipPtr hurt;                     // the beast's own cry when hurt
  std::vector<AudioClipPtr> audioSteps;  // footsteps, two a size tier from light to heavy
  std::vector<AudioClipPtr> audioHits;   // a bite landing

  // Animation events.
  void AttackEvent();
  void AttackOverEvent();
  void HurtAnimEvent();
  void PlayRunSound();

  void Atk(bool isSetFreeSkill);
  void Eat(bool isSetFreeSkill);
  void PlaySound(const AudioClipPtr& clip);
  void SpeedChangeAni(float interval);
  void FrameFrozen(float time);
  void FocusPlayer();

  // The bite radius at a level (grows by 5 % a level from 50 on).
  float BiteRadius(int lv) const;

  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerStay(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  bool OnAnimationEvent(const std::string& function) override;

 private:
  glm::vec3 AtkPoint() const;
  std::vector<Collider*> InReach(float radius, int layerMask) const;
  void OnEdibleSeen(GameObject& go, bool fromStay);
  void BossBookkeeping(int enemyType);
};

}  // namespace yishou
