#include "game/player/CameraCtrl.h"

#include <limits>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/player/PlayerInputs.h"

namespace yishou {

namespace {
Handle<CameraCtrl> instance_;

glm::vec3 InsideUnitSphere() {
  for (;;) {
    glm::vec3 p{Random::Range(-1.f, 1.f), Random::Range(-1.f, 1.f), Random::Range(-1.f, 1.f)};
    if (glm::dot(p, p) <= 1.f) return p;
  }
}
}  // namespace

// --- the rig ---

glm::vec3 VirtualCameraRig::CameraPosition() const {
  GameObject* t = FollowTarget.Get();
  if (!t) return transform().position();
  glm::quat rot = t->transform().rotation();
  glm::vec3 shoulder = t->transform().position() + rot * follow.ShoulderOffset;
  return shoulder - (rot * glm::vec3(0, 0, 1)) * follow.CameraDistance;
}

glm::vec3 VirtualCameraRig::AimPoint() const {
  GameObject* t = FollowTarget.Get();
  return (t ? t->transform().position() : transform().position()) + composer.trackedObjectOffset;
}

void VirtualCameraRig::Apply() {
  Camera* cam = lens.Get();
  if (!cam) cam = GetComponent<Camera>();
  if (!cam) return;
  cam->farClipPlane = farClipPlane;
  if (!FollowTarget) return;
  Transform& ct = cam->transform();
  ct.SetPosition(CameraPosition());
  glm::vec3 aim = AimPoint() - ct.position();
  if (glm::dot(aim, aim) > 1e-8f) ct.SetRotation(LookRotation(glm::normalize(aim)));
}

void VirtualCameraRig::LateUpdate() { Apply(); }

// --- the controller ---

CameraCtrl* CameraCtrl::Instance() { return instance_.Get(); }

AimComposer* CameraCtrl::Arm() const { return VirtualCamera ? &VirtualCamera->composer : nullptr; }
FollowBody* CameraCtrl::Follow() const { return VirtualCamera ? &VirtualCamera->follow : nullptr; }

void CameraCtrl::Awake() {
  instance_ = Handle<CameraCtrl>(this);
  if (!VirtualCamera) VirtualCamera = GetComponent<VirtualCameraRig>();
}

void CameraCtrl::OnDestroy() {
  if (instance_.Get() == this) instance_ = nullptr;
}

void CameraCtrl::Start() {
  CameraAdjust();
  if (FollowBody* f = Follow()) {
    f->CameraDistance = ReadDistance();
    f->ShoulderOffset.y = ReadHight();
  }
  SetFarClip(Read(keys::View));
}

void CameraCtrl::CameraAdjust() {
  PlayerTable& t = PlayerTable::Instance();
  FollowBody* f = Follow();
  if (!f) return;
  f->CameraDistance = t.cameraDis;
  f->ShoulderOffset.y = t.cameraHight;
  if (AimComposer* a = Arm()) a->trackedObjectOffset.y = t.cameraOffset;
  // The player's saved slider values win over the beast's own.
  f->CameraDistance = ReadDistance();
  f->ShoulderOffset.y = ReadHight();
}

void CameraCtrl::SetFarClip(float distance) {
  // The quality preset draws a share of the distance the game asks for.
  if (VirtualCamera) VirtualCamera->farClipPlane = distance * QualitySettings::viewDistanceShare;
}

void CameraCtrl::LateUpdate() {
  if (dragEveryFrame) {
    if (PlayerInputs* in = _input.Get()) in->Refresh();
    CameraRotationDrag();
  }
  CameraRotation();
  if (VirtualCamera) VirtualCamera->Apply();
  // The world is heard from where the beast stands.
  if (GameObject* target = CameraTarget.Get()) AudioSystem::listener = target->transform().position();
}

void CameraCtrl::CameraRotationDrag() {
  PlayerInputs* in = _input.Get();
  if (!in) return;
  if (glm::dot(in->look, in->look) >= _threshold && !LockCameraPosition) {
    // Up looks up (the pitch turns the view down as it grows), unless the player inverted it.
    const float up = Read(keys::InvertLook) != 0 ? 1.f : -1.f;
    _targetYaw += in->look.x * 0.02f * rotSpeed;
    _targetPitch += up * in->look.y * 0.02f * rotSpeed;
  }
}

void CameraCtrl::CameraRotation() {
  _targetYaw = ClampAngle(_targetYaw, std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max());
  _targetPitch = ClampAngle(_targetPitch, BottomClamp, TopClamp);
  if (GameObject* target = CameraTarget.Get())
    target->transform().SetRotation(Euler({_targetPitch + CameraAngleOverride, _targetYaw, 0}));
}

float CameraCtrl::ClampAngle(float lfAngle, float lfMin, float lfMax) {
  if (lfAngle < -360.f) lfAngle += 360.f;
  if (lfAngle > 360.f) lfAngle -= 360.f;
  return std::clamp(lfAngle, lfMin, lfMax);
}

void CameraCtrl::HitPause(float duration) { StartCoroutine(HitPauseRoutine(duration)); }

Routine CameraCtrl::HitPauseRoutine(float duration) {
  Time::timeScale = 0;
  co_await WaitRealtime(duration / 60.f);
  Time::timeScale = 1;
}

void CameraCtrl::TakeShake(float duration, float strength) { StartCoroutine(ShakeRoutine(duration, strength)); }

Routine CameraCtrl::ShakeRoutine(float duration, float strength) {
  Handle<GameObject> target = CameraTarget;
  if (!target) co_return;
  const glm::vec3 origin = target->transform().position();
  float remaining = duration;
  while (remaining > 0) {
    GameObject* t = target.Get();
    if (!t) co_return;
    t->transform().SetPosition(origin + InsideUnitSphere() * strength);
    remaining -= Time::deltaTime;
    co_await NextFrame();
  }
  if (GameObject* t = target.Get()) t->transform().SetPosition(origin);
}

void CameraCtrl::CameraShake() {
  HitPause(1);
  TakeShake(0.25f, 0.25f);
}

void CameraCtrl::PlayCameraShake() { CameraShake(); }

}  // namespace yishou
