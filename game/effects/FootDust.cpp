/*
 * Emits puffs from one particle system, built in Start, whenever the animator's clip phase crosses
 * a footfall between two frames of a run clip; LateUpdate keeps the previous phase in lastPhase_
 * and Landed compares the two.
 */
#include "game/effects/FootDust.h"

#include <cmath>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"

namespace yishou {

bool FootDust::Landed(float before, float now) {
  for (float at : {0.25f, 0.75f}) {
    if (before <= now ? (before < at && at <= now) : (before < at || at <= now)) return true;  // the cycle may wrap
  }
  return false;
}

void FootDust::Start() {
  animator_ = GetComponentInParent<Animator>();
  GameObject* g = GameObject::Create("FootDust", gameObject());
  g->SetActive(false);
  auto* ps = g->AddComponent<ParticleSystem>();
  ps->playOnAwake = false;
  ParticleLook& l = ps->look;
  l.burst = 0;
  l.life = {0.5f, 0.9f};
  l.speed = {0.4f, 1.2f};
  l.spread = 70;
  l.radius = 0.25f * size;
  l.drag = 2.5f;
  l.gravity = -0.03f;
  l.size = {0.18f * size, 0.45f * size};
  l.colorStart = {0.66f, 0.6f, 0.5f, 0.45f};
  l.colorEnd = {0.72f, 0.68f, 0.6f, 0};
  g->SetActive(true);
  ps->Reserve(size_t(perStep) * 8);  // about a second of steps
  ps->Play();  // an empty burst: each step emits into the pool
  dust_ = Handle<ParticleSystem>(ps);
}

void FootDust::LateUpdate() {
  const Animator* a = animator_.Get();
  ParticleSystem* ps = dust_.Get();
  if (!a || !ps || !a->current().state) return;
  const std::string& clip = a->current().state->clip;
  const float phase = a->current().clipPhase();
  const bool running = clip.find("Run") != std::string::npos || clip.find("run") != std::string::npos;
  if (running && Landed(lastPhase_, phase)) ps->Emit(perStep);
  // Stored for other clips too, so the first running frame compares with the frame just before it.
  lastPhase_ = phase;
}

}  // namespace yishou
