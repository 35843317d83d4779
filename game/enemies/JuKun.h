// The sea boss's skill driver and the water effects it calls up. The sea
// boss itself bites with an EnemyAi; JuKun starts three endless cycles on a
// fixed schedule once the sea realm first shows (tornadoes at 5 s, a wave at
// 35 s, a shield at 45 s), each announced on the bus with where the player
// stood. The listeners in the realm act on them: a ring of tornadoes closing
// on the spot, a wave bursting on it, and a shield near it that makes the
// player immune while inside. Every harmful effect first shows a warning
// area that fades in and out.
#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/events/EventBus.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"

namespace yishou {

class EnemyAi;

class JuKun : public Component {
 public:
  static JuKun* Instance();

  Handle<EnemyAi> bossAI;
  // 0 entrance, 1 each cycle's start, 2 the tornado cycle's second sound,
  // 3 the wave and shield cycles' second sound, 4 tornado, 5 wave, 6 shield.
  std::vector<AudioClipPtr> audioClips;

  Routine Skill1();
  Routine Skill2();
  Routine Skill3();

  // How many times each cycle has announced itself (for the state dump and tests).
  int fired[3] = {0, 0, 0};

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Play(size_t clip);
  bool CycleOver() const;
  void Announce(int cycle, const char* tip, uint64_t visit);
  uint64_t visit_ = 0;  // counts the realm's showings; a hidden realm's pending announcements lapse
  static inline Handle<JuKun> instance_;
};

// One water tornado of the ring: a child of BigWaterRoll.
class WaterRoll : public Component {
 public:
  Handle<GameObject> SkillArea, Skill;
  Handle<MeshRenderer> meshRenderer;
  Handle<BoxCollider> boxCollider;
  glm::vec3 pos{0};
  Handle<AudioSource> audioSource;

  void Init();
  void StartSkill();
  void OnEnable() override;
  void OnTriggerEnter(Collider& other) override;
};

// The wave: a child of BigWaterImpact.
class WaterImpact : public Component {
 public:
  Handle<GameObject> SkillArea, Skill;
  float warnRadius = 0;  // the warning disc's radius: the wave hurts what stands on it (0: the whole volume)
  Handle<MeshRenderer> meshRenderer;
  Handle<BoxCollider> boxCollider;

  void Init();
  void StartSkill();
  void OnEnable() override;
  void OnTriggerEnter(Collider& other) override;
};

// The group tween played 4 s into each tornado attack: a turn of the ring.
struct GroupTween {
  glm::vec3 euler{0, 90, 0};  // degrees added to the group's local rotation
  float duration = 5;
};

class BigWaterRoll : public Component {
 public:
  std::vector<Handle<WaterRoll>> waterRolls;
  GroupTween tweenAnimation;
  void SetFree(bool isSetFree);
  void Start() override;

 private:
  Subscriptions subscriptions_;  // last, so it goes first: no event reaches a half-destroyed component
};

class BigWaterImpact : public Component {
 public:
  Handle<WaterImpact> waterImpact;
  void SetFree(bool isSetFree);
  void Start() override;

 private:
  Subscriptions subscriptions_;  // last, so it goes first: no event reaches a half-destroyed component
};

class DefenseCover : public Component {
 public:
  Handle<GameObject> defCover;
  void SetFree(bool isSetFree);
  void Start() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerStay(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void OnDisable() override;

 private:
  void Shelter();
  uint64_t guard_ = 0;  // this shield's protection grant (0: none)
  Subscriptions subscriptions_;  // last, so it goes first: no event reaches a half-destroyed component
};

}  // namespace yishou
