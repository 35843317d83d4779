/*
 * Builds a two-layer bar on a shared canvas and keeps it over a world object, the anchor. The
 * widgets are not children of the anchor, so switching it off or destroying it does not take them
 * along: OnDisable and OnDestroy must do that. Once built, the bar is shown and hidden by Follow
 * alone.
 */
#include "game/hud/FloatingBar.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SpriteFactory.h"

namespace yishou {
namespace {

constexpr glm::vec2 kBarSize{150, 14};

// One canvas under the HUD for every floating bar of the scene.
GameObject* BarCanvas() {
  // Held by handle, so when the canvas has gone the next bar makes a new one.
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

}  // namespace

void FloatingBar::Awake() {
  if (root_) return;
  GameObject* r = GameObject::Create(name_, BarCanvas());
  // Anchored at the canvas's lower left corner, which Follow relies on when it writes positions
  // measured from there. The height is 14 for the bar plus 26 for the label.
  ui::Rt(r)->Place({0, 0}, {0, 0}, {kBarSize.x, kBarSize.y + 26}, {0.5f, 0});
  r->SetActive(false);
  GameObject* back = GameObject::Create("Back", r);
  ui::Rt(back)->Place({0.5f, 0}, {0, 0}, kBarSize, {0.5f, 0});
  auto* bg = back->AddComponent<ui::Image>();
  bg->sprite = ui::SpriteFactory::Get("UI/BarBack");
  bg->color = {0.05f, 0.05f, 0.08f, 0.85f};
  bg->raycastTarget = false;
  // Made before the health fill so that it lies beneath it and shows only where health was just
  // lost.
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
  // The argument is the share of full health lost, not the new value: 0.8 minus 0.25 leaves 0.55.
  // The fill is read back afterwards because it is clamped, so 0.2 minus 0.5 counts as 0.
  h->SetFillAmount(h->fillAmount() - fraction);
  const float now = h->fillAmount();
  tween_.Kill();  // an older slide would pull the trailing bar away from the new value
  if (ui::Image* t = hurt.Get(); t && t->fillAmount() != now) {
    // The tween captures a handle instead of this, so it does no harm if the image goes before the
    // slide ends.
    Handle<ui::Image> th = hurt;
    tween_ = Tween::To([th] { return th ? th->fillAmount() : 0.f; },
                       [th](float v) { if (ui::Image* i = th.Get()) i->SetFillAmount(v); }, now, 1)
                 .SetEase(Ease::OutCubic)
                 .SetTarget(t);
  }
  if (now <= 0) anchor.SetActive(false);
}

void FloatingBar::LateUpdate() {
  if (Camera* cam = Camera::main()) transform().SetRotation(cam->transform().rotation());
  Follow(true);
}

void FloatingBar::OnDisable() { Follow(false); }

void FloatingBar::Follow(bool visible) {
  GameObject* r = root_.Get();
  if (!r) return;
  Camera* cam = Camera::main();
  ui::RectTransform* rt = ui::Rt(r);
  ui::Canvas* canvas = rt->canvas();
  bool on = visible && cam && canvas;
  if (on) {
    const glm::vec3 v = cam->WorldToViewportPoint(transform().position());
    // The margins let a bar slide past the edge before it is hidden: x = 1.05 is still followed,
    // 1.15 is not. The depth test drops points behind the camera.
    on = v.z > cam->nearClipPlane && v.x > -0.1f && v.x < 1.1f && v.y > -0.1f && v.y < 1.2f;
    if (on) {
      // Viewport fractions become canvas units: (0.5, 0.25) on 1280 by 720 gives (640, 180). The
      // scale is full up to depth 14, 0.8 at 17.5 and 0.7 from 20 on.
      rt->anchoredPosition = glm::vec2(v) * canvas->size();
      // Far bars shrink a little so a crowd stays readable, never below legibility.
      r->transform().SetLocalScale(glm::vec3(std::clamp(14.f / std::max(v.z, 0.01f), 0.7f, 1.f)));
    }
  }
  if (r->activeSelf() != on) r->SetActive(on);
}

void FloatingBar::OnDestroy() {
  if (GameObject* r = root_.Get()) yishou::Destroy(r);
  // An empty root makes Follow return early and lets Awake build again.
  root_ = {};
}

}  // namespace yishou
