/*
 * Pictures a slowly turning model in a render target that a sprite shows. Show takes over the
 * model, switches it off in the world and works out one pivot and one camera framing; LateUpdate
 * then turns the model about that pivot and redraws the target through the same framing. The model
 * and the target are given up in OnDestroy.
 */
#include "engine/render/Turntable.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Renderer.h"

namespace yishou {

namespace {
std::vector<const MeshRenderer*> RenderersOf(GameObject* model) {
  std::vector<const MeshRenderer*> out;
  if (model)
    for (MeshRenderer* r : model->GetComponentsInChildren<MeshRenderer>(true)) out.push_back(r);
  return out;
}
}  // namespace

void Turntable::Show(GameObject* model, int size) {
  if (GameObject* old = model_.Get(); old && old != model) Destroy(old);
  model_ = Handle<GameObject>(model);
  yaw_ = 0;
  if (!model) return;
  model->SetActive(false);
  // The target may clamp the size asked for, so the sprite below reads its size back from the
  // image.
  if (!target_) target_ = RenderSystem::CreateTarget(size, size);
  else RenderSystem::ResizeTarget(*target_, size, size);
  if (!sprite_) sprite_ = std::make_shared<Sprite>();
  sprite_->image = target_;
  sprite_->w = float(target_->width);
  sprite_->h = float(target_->height);
  // It turns round the middle of its body, not its root, so a long tail
  // does not swing the body wide; its vertices at a dozen turns give the
  // framing every angle fits at one distance.
  model->transform().SetLocalRotation(glm::quat(1, 0, 0, 0));
  rest_ = model->transform().position();
  const std::vector<const MeshRenderer*> renderers = RenderersOf(model);
  const glm::vec3 middle = RenderersBounds(renderers).center();
  pivot_ = {middle.x, rest_.y, middle.z};
  const std::vector<glm::vec3> points = RendererPoints(renderers, 1500);
  std::vector<glm::vec3> swept;
  swept.reserve(points.size() * 12);
  // Twelve turns of 30 degrees make the full circle.
  for (int i = 0; i < 12; ++i) {
    const glm::quat turn = glm::angleAxis(glm::radians(30.f * float(i)), glm::vec3(0, 1, 0));
    for (const glm::vec3& p : points) swept.push_back(pivot_ + turn * (p - pivot_));
  }
  framing_ = FramePoints(swept, viewFrom, fieldOfView, 1, 0.03f);
}

void Turntable::LateUpdate() {
  GameObject* model = model_.Get();
  if (!model || !target_ || !RenderSystem::FramesAreDrawn()) return;
  // Wraps at a full turn: 359 plus a step of 3 gives 2.
  yaw_ = std::fmod(yaw_ + degreesPerSecond * Time::unscaledDeltaTime, 360.f);
  const glm::quat turn = glm::angleAxis(glm::radians(yaw_), glm::vec3(0, 1, 0));
  model->transform().SetLocalRotation(turn);
  // The root circles the pivot: resting 1 m along +x from it, a yaw of 90 puts it 1 m along -z.
  model->transform().SetPosition(pivot_ + turn * (rest_ - pivot_));
  OffscreenView view = framing_;
  // Gathered afresh each frame, so no renderer pointer is kept between frames.
  view.renderers = RenderersOf(model);
  if (RenderSystem::RenderToTexture(target_, view)) ++drawn_;
}

void Turntable::OnDestroy() {
  if (GameObject* m = model_.Get()) Destroy(m);
  model_ = {};
  RenderSystem::DestroyTarget(target_);
}

}  // namespace yishou
