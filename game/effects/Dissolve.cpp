/*
 * Fades and tints a beast's materials by tweening their colours. GetMeterials must run first,
 * because the other methods loop over the list it fills and do nothing when it is empty. FadeIn
 * and HurtFade return the materials to oriMode when they finish; FadeOut and DoFade leave them in
 * Fade mode.
 */
#include "game/effects/Dissolve.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/render/Renderer.h"

namespace yishou {
namespace {
// Beasts whose own look is cut out (feathers, fins, fur cards).
constexpr std::array<std::string_view, 6> kCutoutModels = {
    "青龙(Clone)", "麒麟(Clone)", "蛊雕(Clone)", "当康(Clone)", "盘瓠(Clone)", "精卫(Clone)"};
}  // namespace

void Dissolve::GetMeterials() {
  const std::string& model = gameObject()->name;
  // The whole object name must match, "(Clone)" included; any other name counts as opaque.
  bool cutout = std::find(kCutoutModels.begin(), kCutoutModels.end(), model) != kCutoutModels.end();
  oriMode = cutout ? RenderingMode::Cutout : RenderingMode::Opaque;
  for (SkinnedMeshRenderer* r : gameObject()->GetComponentsInChildren<SkinnedMeshRenderer>(true))
    for (const MaterialPtr& m : r->materials)
      if (m && std::find(materials.begin(), materials.end(), m) == materials.end()) materials.push_back(m);
}

// colorTweens_ runs parallel to materials, so index i means the same material in both.
void Dissolve::StartColorTween(size_t i, Tween tween) {
  if (colorTweens_.size() < materials.size()) colorTweens_.resize(materials.size());
  colorTweens_[i].Kill();
  colorTweens_[i] = tween;
}

void Dissolve::FadeOut() {
  for (size_t i = 0; i < materials.size(); ++i) {
    Material& m = *materials[i];
    // The tween list is still empty before the first fade, hence the bound. A tween left running
    // would overwrite the zero alpha set below.
    if (i < colorTweens_.size()) colorTweens_[i].Kill();
    glm::vec4 c = m.color();
    m.SetColor({c.r, c.g, c.b, 0});
    MaterialModify::SetMaterialRenderingMode(m, RenderingMode::Fade);
  }
}

void Dissolve::FadeIn() {
  // Sets alpha to 0 and the Fade mode, so the tween below climbs from 0 to 1.
  FadeOut();
  for (size_t i = 0; i < materials.size(); ++i) {
    MaterialPtr m = materials[i];
    StartColorTween(i, Tween::To([m] { return m->color().a; },
                                 [m](float a) { glm::vec4 c = m->color(); m->SetColor({c.r, c.g, c.b, a}); }, 1, 3)
                           .SetTarget(this)
                           .OnComplete([self = Handle<Dissolve>(this)] { if (self) self->ResurmMaterials(); }));
  }
}

void Dissolve::DoFade(std::function<void()> onStart, std::function<void()> onComplete) {
  for (size_t i = 0; i < materials.size(); ++i) {
    MaterialPtr m = materials[i];
    MaterialModify::SetMaterialRenderingMode(*m, RenderingMode::Fade);
    // Both callbacks are attached to each material's tween, so with three materials that all
    // finish, onComplete runs three times.
    StartColorTween(i, Tween::To([m] { return m->color().a; },
                                 [m](float a) { glm::vec4 c = m->color(); m->SetColor({c.r, c.g, c.b, a}); }, 0, 0.45f)
                           .SetTarget(this)
                           .OnStart([onStart] { if (onStart) onStart(); })
                           .OnComplete([onComplete] { if (onComplete) onComplete(); }));
  }
}

void Dissolve::HurtFade() {
  for (size_t i = 0; i < materials.size(); ++i) {
    MaterialPtr m = materials[i];
    MaterialModify::SetMaterialRenderingMode(*m, RenderingMode::Fade);
    m->SetColor({0, 1, 0, 0.5f});
    // Tweens all four channels, from half-transparent green to opaque white, whatever the colour
    // was before.
    StartColorTween(i, Tween::To([m] { return m->color(); }, [m](glm::vec4 c) { m->SetColor(c); }, glm::vec4(1), 0.5f)
                           .SetTarget(this)
                           .OnComplete([self = Handle<Dissolve>(this)] { if (self) self->ResurmMaterials(); }));
  }
}

void Dissolve::ResurmMaterials() {
  for (const MaterialPtr& m : materials) MaterialModify::SetMaterialRenderingMode(*m, oriMode);
}

}  // namespace yishou
