// The boss's ground circle: placement on the terrain, the fade-in, and the
// judgement when the projectile lands.
#include "game/enemies/SkillIndicator.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/render/Renderer.h"
#include "game/data/SharedTools.h"
#include "game/enemies/BossAI.h"
#include "game/enemies/Prey.h"

namespace yishou {

namespace {
GameObject* FirstChild(const Component& c) {
  Transform& t = c.transform();
  return t.childCount() > 0 ? t.GetChild(0)->gameObject() : nullptr;
}
}  // namespace

void SkillIndicator::Awake() {
  GameObject* child = FirstChild(*this);
  if (child)
    if (auto* r = child->GetComponent<MeshRenderer>()) material = r->sharedMaterial();
  // Half the width of the unscaled mesh is the base radius that ShowSkillArea multiplies. This
  // object's own mesh wins over the child's; with neither, the 0.5 default stays.
  if (auto* own = GetComponent<MeshRenderer>(); own && own->mesh) oriRadius = own->mesh->bounds.size().x / 2;
  else if (auto* r = child ? child->GetComponent<MeshRenderer>() : nullptr; r && r->mesh) oriRadius = r->mesh->bounds.size().x / 2;
  nearObj = GameObject::FindWithTag("Player");
  if (child) projector = child->GetComponent<Projector>();
}

void SkillIndicator::OnEnable() { AlignToGround(); }

// Tilts the object from its current up to the terrain normal by the shortest turn. The ray starts
// 1 m above the position and is 3 m long, so it reaches 2 m below; without a hit the rotation
// stays as it was.
void SkillIndicator::AlignToGround() {
  auto hit = Physics::Raycast(transform().position() + glm::vec3(0, 1, 0), {0, -1, 0}, 3, LayerMask::GetMask({"Terrain"}));
  if (!hit) return;
  glm::vec3 up = transform().up();
  glm::vec3 axis = glm::cross(up, hit->normal);
  float s = glm::length(axis), c = glm::dot(up, hit->normal);
  // Parallel vectors have a zero cross product, and dividing by its length below would give NaN.
  if (s < 1e-5f) return;
  // For unit vectors s is the sine and c the cosine of the angle: 0.5 and 0.866 give 30 degrees.
  // The turn is multiplied on the left because both vectors are in world space.
  transform().SetRotation(glm::angleAxis(std::atan2(s, c), axis / s) * transform().rotation());
}

// Returns the ground under the player, lifted by 0.2, or the world origin when there is no player
// or no terrain within 10 m below; callers get no other sign of failure.
glm::vec3 SkillIndicator::GetSkillPos() const {
  GameObject* target = nearObj.Get();
  if (!target) return glm::vec3(0);
  // From a metre up: a ray that starts on the ground's surface (the feet) can slip through it.
  auto hit = Physics::Raycast(target->transform().position() + glm::vec3(0, 1, 0), {0, -1, 0}, 11, LayerMask::GetMask({"Terrain"}));
  return hit ? hit->point + glm::vec3(0, 0.2f, 0) : glm::vec3(0);
}

void SkillIndicator::ShowSkillArea(const glm::vec3& pos, float dis, float time, BossAI* bossAI) {
  (void)time;
  targetAI = bossAI;
  shownAt_ = Time::time;
  ++showing_;
  gameObject()->SetActive(true);
  transform().SetPosition(pos);
  AlignToGround();
  radius = oriRadius * dis;
  glm::vec3 s = transform().localScale();
  transform().SetLocalScale({dis, s.y, dis});
  if (Projector* p = projector.Get()) p->orthographicSize = dis * 0.6f;
  if (fade_) StopCoroutine(fade_);
  fade_ = StartCoroutine(StartTimer());
}

void SkillIndicator::ApplyAlpha(float a) {
  if (!material) return;
  glm::vec4 c = material->color();
  c.a = a;
  material->SetColor(c);
  if (Projector* p = projector.Get()) p->material = material;
}

Routine SkillIndicator::StartTimer() {
  float alpha = 0.1f;
  ApplyAlpha(alpha);
  // The default 30 steps take alpha from 0.1 to 0.7.
  for (int step = 0; step < readyTime; ++step) {
    co_await Wait(0.1);
    alpha += 0.02f;
    ApplyAlpha(alpha);
  }
}

void SkillIndicator::CheckDamage(float value) {
  (void)value;
  // A projectile thrown close lands before its warning could be read: the
  // circle keeps showing and judges once it has been up long enough.
  const double early = shownAt_ + kReadSeconds - Time::time;
  if (early > 1e-6) {
    Handle<SkillIndicator> self(this);
    const uint64_t showing = showing_;
    TimeManager::DelayCallBack(float(early), [self, showing] {
      if (SkillIndicator* s = self.Get(); s && s->showing_ == showing) s->Judge();
    });
    return;
  }
  Judge();
}

// What stands inside the circle shown is hurt, once: the player's body, its
// feet within the radius on the ground. Every collider on the player's layer
// used to count, the 15 m sphere it notices enemies with too, so a circle
// reached its radius plus 15 m and hit twice inside it.
void SkillIndicator::Judge() {
  ++showing_;
  gameObject()->SetActive(false);
  BossAI* boss = targetAI.Get();
  Prey* pc = Prey::Current();
  bool hit = false;
  if (pc) {
    const glm::vec3 d = pc->transform().position() - transform().position();
    hit = glm::length(glm::vec2(d.x, d.z)) <= radius;
  }
  if (hit && boss)
    if (rules::Health* beast = rules::Health::Beast())
      rules::Strike(*beast, {.source = rules::HitSource::BossSkill, .atk = boss->currentEnemyInfo.atkValue * 1.5f});
  if (!boss) return;
  if (boss->enemyType == EnemyType::巨蝎) {
    if (hit) {
      if (pc) {
        oriSpeed = pc->_speed;
        pc->_speed *= 0.25f;
      }
      Handle<SkillIndicator> self(this);
      TimeManager::DelayCallBack(3, [self] {
        if (SkillIndicator* s = self.Get()) s->ResurmSpeed();
      });
      boss->ang = 0;
      boss->SetBossState(AIState::Chase);
      return;
    }
    boss->SetBossState(AIState::Move);
  }
  if (boss->enemyType == EnemyType::火龙) boss->SetBossState(AIState::FlyIdle);
  else if (boss->enemyType == EnemyType::血猿) boss->SetBossState(AIState::Chase);
}

void SkillIndicator::ResurmSpeed() {
  if (Prey* pc = Prey::Current()) pc->_speed = oriSpeed;
}

}  // namespace yishou
