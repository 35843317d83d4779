// Anchor layout, resolved on demand by walking up to the canvas (depth is
// small, and nothing has to be invalidated when a parent changes).
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"

namespace yishou::ui {

// Computes where interface rectangles lie and how they map between local, canvas and screen space.
// Resolve does the work: it recurses up to the root canvas and returns a rectangle in its parent's
// space plus the mapping to the canvas, from which the rectangle getters and hit tests are built.
// Canvas turns the shared screenSize into a scale factor and a size in canvas units, and keeps a
// registry of live canvases. GroupStateOf walks the same parent chain to combine group settings.
RectTransform* Rt(GameObject* go) {
  if (!go) return nullptr;
  if (auto* rt = go->GetComponent<RectTransform>()) return rt;
  return go->AddComponent<RectTransform>();
}

// With both anchors on one point the parent's size adds nothing, so sizeDelta is the size itself.
void RectTransform::Place(glm::vec2 anchor, glm::vec2 position, glm::vec2 size, glm::vec2 pivotAt) {
  anchorMin = anchorMax = anchor;
  pivot = pivotAt;
  anchoredPosition = position;
  sizeDelta = size;
}

// Margins 10 left and 30 right in a parent 200 wide give sizeDelta -40 and position -10: width 160
// about 90, that is 10 to 170.
void RectTransform::Stretch(glm::vec4 m) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  pivot = {0.5f, 0.5f};
  sizeDelta = {-(m.x + m.z), -(m.y + m.w)};
  anchoredPosition = {(m.x - m.z) * 0.5f, (m.y - m.w) * 0.5f};
}

// Adds the difference to the current size, which works for stretched anchors too: in a parent 400
// wide, sizeDelta -40 means 360, and asking for 100 makes it -300.
void RectTransform::SetSizeWithCurrentAnchors(glm::vec2 size) {
  Rect inParent;
  Affine2 a;
  Resolve(inParent, a);
  sizeDelta += size - inParent.size();
}

// Looks at the direct parent alone; when that has no RectTransform, Resolve measures against the
// whole canvas.
RectTransform* RectTransform::parentRect() const {
  Transform* p = gameObject()->transform().parent();
  return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

// Keeps walking after a hit, so the topmost canvas wins and nested ones share its scale.
Canvas* RectTransform::canvas() const {
  Canvas* found = nullptr;
  for (const Transform* t = &gameObject()->transform(); t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<Canvas>()) found = c;
  return found;
}

void RectTransform::Resolve(Rect& L, Affine2& parentToCanvas) const {
  parentToCanvas = Affine2{};
  // The root canvas fills the screen whatever its own anchors say, and ends the recursion.
  if (auto* c = gameObject()->GetComponent<Canvas>(); c && c->isRootCanvas()) {
    L = {{0, 0}, c->size()};
    return;
  }
  Rect P;
  if (RectTransform* p = parentRect()) {
    Affine2 pp;
    p->Resolve(P, pp);
    const glm::vec2 s(p->transform().localScale());
    const glm::vec2 pivP = P.min + P.size() * p->pivot;
    parentToCanvas.scale = pp.scale * s;
    // Scaling about the pivot leaves the pivot in place. A parent 0..200 with pivot 100 and scale
    // 0.5 gets offset 50: 0 goes to 50, 200 to 150, 100 stays.
    parentToCanvas.offset = pp.scale * pivP * (glm::vec2(1) - s) + pp.offset;
  } else {
    const Canvas* c = canvas();
    P = {{0, 0}, c ? c->size() : Canvas::screenSize};
  }
  // In a parent 0..800, anchors 0.25 and 0.75 give 200 and 600. With sizeDelta -20, pivot 0.5 and
  // position 10 the size is 380 about 410, so 220 to 600.
  const glm::vec2 aMin = P.min + P.size() * anchorMin;
  const glm::vec2 aMax = P.min + P.size() * anchorMax;
  const glm::vec2 size = (aMax - aMin) + sizeDelta;
  const glm::vec2 pivotPos = aMin + (aMax - aMin) * pivot + anchoredPosition;
  L.min = pivotPos - size * pivot;
  L.max = L.min + size;
}

Rect RectTransform::rect() const {
  Rect L;
  Affine2 a;
  Resolve(L, a);
  const glm::vec2 pv = L.min + L.size() * pivot;
  return {L.min - pv, L.max - pv};
}

Affine2 RectTransform::LocalToCanvas() const {
  Rect L;
  Affine2 pc;
  Resolve(L, pc);
  const glm::vec2 pv = L.min + L.size() * pivot;
  Affine2 out;
  out.scale = pc.scale * glm::vec2(transform().localScale());
  // Local zero is the pivot, so the offset is where the pivot lands; the object's own scale does
  // not move it.
  out.offset = pc.Apply(pv);
  return out;
}

Rect RectTransform::CanvasRect() const {
  const Rect r = rect();
  const Affine2 a = LocalToCanvas();
  const glm::vec2 p0 = a.Apply(r.min), p1 = a.Apply(r.max);
  // A negative scale swaps the corners, so they are sorted again.
  return {glm::min(p0, p1), glm::max(p0, p1)};
}

Rect RectTransform::ScreenRect() const {
  const Rect r = CanvasRect();
  const Canvas* c = canvas();
  const glm::vec2 a = RectTransformUtility::CanvasToScreen(c, r.min);
  const glm::vec2 b = RectTransformUtility::CanvasToScreen(c, r.max);
  return {glm::min(a, b), glm::max(a, b)};
}

// Scale 2 on a screen 1080 high takes canvas y 500 to 1080 - 1000 = 80.
glm::vec2 RectTransformUtility::CanvasToScreen(const Canvas* c, glm::vec2 p) {
  const float s = c ? c->scaleFactor() : 1.f;
  return {p.x * s, Canvas::screenSize.y - p.y * s};
}

glm::vec2 RectTransformUtility::ScreenToCanvas(const Canvas* c, glm::vec2 p) {
  const float s = c ? c->scaleFactor() : 1.f;
  return {p.x / s, (Canvas::screenSize.y - p.y) / s};
}

// True means the point could be converted, not that it lies inside. A zero scale has no inverse;
// localPoint is then left untouched.
bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rt, glm::vec2 screenPoint,
                                                              glm::vec2& localPoint) {
  if (!rt) return false;
  const Affine2 a = rt->LocalToCanvas();
  if (a.scale.x == 0 || a.scale.y == 0) return false;
  localPoint = a.Inverse(ScreenToCanvas(rt->canvas(), screenPoint));
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rt, glm::vec2 screenPoint) {
  glm::vec2 local;
  return ScreenPointToLocalPointInRectangle(rt, screenPoint, local) && rt->rect().Contains(local);
}

// ---------------------------------------------------------------------------
// Canvas

namespace {
std::vector<Handle<Canvas>>& Registry() {
  static std::vector<Handle<Canvas>> r;
  return r;
}
}  // namespace

void Canvas::Awake() {
  Rt(gameObject());
  Registry().push_back(Handle<Canvas>(this));
}

void Canvas::OnDestroy() {
  auto& r = Registry();
  r.erase(std::remove_if(r.begin(), r.end(), [this](const Handle<Canvas>& h) { return !h || h.Get() == this; }),
          r.end());
}

bool Canvas::isRootCanvas() const {
  for (const Transform* t = transform().parent(); t; t = t->parent())
    if (t->gameObject()->GetComponent<Canvas>()) return false;
  return true;
}

float Canvas::scaleFactor() const {
  if (scaleMode == ScaleMode::ConstantPixelSize) return std::max(1e-4f, constantScale);
  const glm::vec2 s = glm::max(screenSize, glm::vec2(1));
  const glm::vec2 ref = glm::max(referenceResolution, glm::vec2(1));
  // Blending logarithms makes opposite ratios cancel: twice the reference width and half its
  // height at match 0.5 gives 1, where a plain average would give 1.25.
  const float lw = std::log2(s.x / ref.x), lh = std::log2(s.y / ref.y);
  const float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
  const float base = std::exp2(lw + (lh - lw) * m);
  float scale = std::clamp(interfaceScale, 0.25f, 4.f);
  // Caps the user's scale so the canvas does not get smaller than minimumSize: screen 1920x1080,
  // minimum 960x540 and base 1.5 allow 2 / 1.5 = 1.33. The floor of 0.25 below still wins over
  // this cap.
  if (minimumSize.x > 0 && minimumSize.y > 0)
    scale = std::min(scale, std::min(s.x / minimumSize.x, s.y / minimumSize.y) / base);
  return base * std::max(scale, 0.25f);
}

glm::vec2 Canvas::size() const { return screenSize / scaleFactor(); }

std::vector<Canvas*> Canvas::RootCanvases() {
  auto& r = Registry();
  // Dead handles go first, because the loop below dereferences what Get returns.
  r.erase(std::remove_if(r.begin(), r.end(), [](const Handle<Canvas>& h) { return !h; }), r.end());
  std::vector<Canvas*> out;
  for (auto& h : r) {
    Canvas* c = h.Get();
    if (c->isActiveAndEnabled() && !c->gameObject()->isDestroyed() && c->isRootCanvas()) out.push_back(c);
  }
  // Stable, so canvases of equal sortingOrder stay in the order they awoke.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

// Alphas multiply up the chain (0.5 inside 0.5 is 0.25), and one false flag anywhere above
// switches it off for the object. Disabled groups are skipped.
GroupState GroupStateOf(const GameObject* go) {
  GroupState s;
  for (const Transform* t = go ? &go->transform() : nullptr; t; t = t->parent()) {
    for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      s.alpha *= std::clamp(g->alpha, 0.f, 1.f);
      s.interactable &= g->interactable;
      s.blocksRaycasts &= g->blocksRaycasts;
    }
  }
  return s;
}

}  // namespace yishou::ui
