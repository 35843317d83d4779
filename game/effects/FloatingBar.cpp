#include "game/effects/FloatingBar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SpriteFactory.h"

namespace yishou {
namespace {

constexpr glm::vec2 kBarSize{150, 14};

// One canvas under the HUD for every floating bar of the scene.
GameObject* BarCanvas() {
  static Handle<GameObject> canvas;
  if (GameObject* c = canvas.Get(); c && !c->isDestroyed()) return c;
  GameObject* c = GameObject::Create("HeadBarCanvas");
  c->AddComponent<ui::Canvas>()->sortingOrder = -1;
  ui::Rt(c);
  canvas = Handle<GameObject>(c);
  return c;
}

ui::Image* Fill(const char* name, GameObject* parent, glm::vec4 colour) {
  GameObject* go = GameObject::Create(name, parent);
  ui::Rt(go)->Stretch({2, 2, 2, 2});
  auto* img = go->AddComponent<ui::Image>();
  img->sprite = ui::SpriteFactory::Get("UI/HudBarFill");
  img->type = ui::Image::Type::Filled;
  img->fillMethod = ui::Image::FillMethod::Horizontal;
  img->color = colour;
  img->raycastTarget = false;
  return img;
}

// What every bar projects with, worked out once and reused by the rest of
// the frame's bars (a frame shows dozens; each asked the camera for its
// matrices again, a third of a bar's cost). Worked out again when the camera
// moved or zoomed in mid-walk, so no bar lags behind one that came later.
struct BarView {
  Camera* cam = nullptr;
  ui::Canvas* canvas = nullptr;
  glm::mat4 viewProjection{1};
  glm::vec2 canvasSize{0};
  int frame = -1;
  uint64_t camVersion = 0;
  float fov = 0, aspect = 0;
};

const BarView& ViewFor(ui::Canvas* canvas) {
  static BarView v;
  Camera* cam = v.frame == Time::frameCount ? v.cam : Camera::main();
  if (v.frame != Time::frameCount || v.cam != cam || v.canvas != canvas ||
      (cam && (cam->transform().version() != v.camVersion || cam->fieldOfView != v.fov || cam->aspect() != v.aspect))) {
    v.frame = Time::frameCount;
    v.cam = cam;
    v.canvas = canvas;
    v.canvasSize = canvas ? canvas->size() : glm::vec2(0);
    if (cam) {
      v.viewProjection = cam->viewProjection();
      v.camVersion = cam->transform().version();
      v.fov = cam->fieldOfView;
      v.aspect = cam->aspect();
    }
  }
  return v;
}

}  // namespace

void FloatingBar::Awake() {
  if (root_) return;
  GameObject* r = GameObject::Create(name_, BarCanvas());
  ui::Rt(r)->Place({0, 0}, {0, 0}, {kBarSize.x, kBarSize.y + 26}, {0.5f, 0});
  r->SetActive(false);
  GameObject* back = GameObject::Create("Back", r);
  ui::Rt(back)->Place({0.5f, 0}, {0, 0}, kBarSize, {0.5f, 0});
  auto* bg = back->AddComponent<ui::Image>();
  bg->sprite = ui::SpriteFactory::Get("UI/BarBack");
  bg->color = {0.05f, 0.05f, 0.08f, 0.85f};
  bg->raycastTarget = false;
  hurt = Handle<ui::Image>(Fill("hurt", back, {1, 0.93f, 0.75f, 1}));
  hp = Handle<ui::Image>(Fill("hp", back, fillColor_));
  GameObject* l = GameObject::Create("LvAndName", r);
  ui::Rt(l)->Place({0.5f, 1}, {0, 0}, {kBarSize.x + 80, 26}, {0.5f, 1});
  auto* t = l->AddComponent<ui::Text>();
  t->fontSize = 19;
  t->alignment = ui::TextAnchor::LowerCenter;
  t->wrap = false;
  t->color = {1, 1, 1, 1};
  label = Handle<ui::Text>(t);
  root_ = Handle<GameObject>(r);
}

void FloatingBar::Start() {
  if (startsHidden_) gameObject()->SetActive(false);
  tween_.Kill();
  if (ui::Image* h = hp.Get()) h->SetFillAmount(1);
  if (ui::Image* t = hurt.Get()) t->SetFillAmount(1);
}

void FloatingBar::ShowEnemyInfo(float fraction) {
  GameObject& anchor = *gameObject();
  if (!anchor.activeSelf()) anchor.SetActive(true);
  ui::Image* h = hp.Get();
  if (!h) return;
  h->SetFillAmount(h->fillAmount() - fraction);
  const float now = h->fillAmount();
  tween_.Kill();  // an older slide would pull the trailing bar away from the new value
  if (ui::Image* t = hurt.Get(); t && t->fillAmount() != now) {
    Handle<ui::Image> th = hurt;
    tween_ = Tween::To([th] { return th ? th->fillAmount() : 0.f; },
                       [th](float v) { if (ui::Image* i = th.Get()) i->SetFillAmount(v); }, now, 1)
                 .SetEase(Ease::OutCubic)
                 .SetTarget(t);
  }
  if (now <= 0) anchor.SetActive(false);
}

// The bar is drawn on the canvas and so always faces the screen: the anchor
// itself is never turned (that moved its matrix every frame for nothing).
void FloatingBar::LateUpdate() { Follow(true); }

void FloatingBar::OnDisable() { Follow(false); }

void FloatingBar::Follow(bool visible) {
  GameObject* r = root_.Get();
  if (!r) return;
  if (!rt_ || !canvas_) {  // the bar's rectangle and its canvas stay for the bar's life
    rt_ = Handle<ui::RectTransform>(ui::Rt(r));
    canvas_ = Handle<ui::Canvas>(rt_->canvas());
  }
  bool on = false;
  if (visible && canvas_) {
    const BarView& view = ViewFor(canvas_.Get());
    if (view.cam) {
      // As Camera::WorldToViewportPoint, with the frame's matrix.
      const glm::vec4 clip = view.viewProjection * glm::vec4(transform().position(), 1);
      const float w = std::abs(clip.w) < 1e-7f ? 1e-7f : clip.w;
      const glm::vec3 v(clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, clip.w);
      on = v.z > view.cam->nearClipPlane && v.x > -0.1f && v.x < 1.1f && v.y > -0.1f && v.y < 1.2f;
      if (on) {
        rt_->anchoredPosition = glm::vec2(v) * view.canvasSize;
        // Far bars shrink a little so a crowd stays readable, never below legibility.
        const glm::vec3 scale(std::clamp(14.f / std::max(v.z, 0.01f), 0.7f, 1.f));
        if (r->transform().localScale() != scale) r->transform().SetLocalScale(scale);
      }
    }
  }
  if (r->activeSelf() != on) r->SetActive(on);
}

void FloatingBar::OnDestroy() {
  if (GameObject* r = root_.Get()) yishou::Destroy(r);
  root_ = {};
}

}  // namespace yishou
