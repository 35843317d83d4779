// Canvas walking (draw and hit order), pointer routing, Press and look-ups.
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <map>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"

namespace yishou {

using namespace ui;

namespace {

// Depth-first in sibling order; fn(graphic, groupAlpha, blocksRaycasts).
template <class F>
void Walk(GameObject* go, float alpha, bool blocks, F& fn) {
  if (!go || !go->activeInHierarchy() || go->isDestroyed()) return;
  for (CanvasGroup* g : go->GetComponents<CanvasGroup>()) {
    if (!g->enabled()) continue;
    alpha *= std::clamp(g->alpha, 0.f, 1.f);
    blocks &= g->blocksRaycasts;
  }
  for (auto& c : go->components())
    if (auto* gr = dynamic_cast<Graphic*>(c.get()); gr && gr->enabled()) fn(gr, alpha, blocks);
  for (Transform* ch : go->transform().children()) Walk(ch->gameObject(), alpha, blocks, fn);
}

struct Hit {
  Graphic* graphic;
  bool blocks;
};

std::vector<Hit> DrawOrder(Canvas* c) {
  std::vector<Hit> out;
  auto collect = [&](Graphic* g, float, bool blocks) { out.push_back({g, blocks}); };
  Walk(c->gameObject(), 1.f, true, collect);
  return out;
}

// The nearest object from `go` upwards whose pointer handler is live.
GameObject* HandlerObject(GameObject* go) {
  for (Transform* t = go ? &go->transform() : nullptr; t; t = t->parent()) {
    GameObject* o = t->gameObject();
    for (auto& c : o->components())
      if (dynamic_cast<PointerHandler*>(c.get()) && c->isActiveAndEnabled()) return o;
  }
  return nullptr;
}

PointerHandler* LiveHandler(GameObject* go) {
  if (!go) return nullptr;
  for (auto& c : go->components())
    if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && c->isActiveAndEnabled()) return h;
  return nullptr;
}

struct PointerPress {
  Handle<GameObject> target;
  glm::vec2 pressPos{0}, lastPos{0};
  bool dragging = false;
};

struct UiState {
  std::map<int, PointerPress> presses;
  Handle<GameObject> hovered;
};
UiState& US() {
  static UiState s;
  return s;
}

PointerEventData EventFor(int id, glm::vec2 pos, const PointerPress& p) {
  PointerEventData e;
  e.pointerId = id;
  e.position = pos;
  e.pressPosition = p.pressPos;
  e.delta = {pos.x - p.lastPos.x, -(pos.y - p.lastPos.y)};
  e.dragging = p.dragging;
  return e;
}

void Hover(glm::vec2 pos) {
  auto& s = US();
  GameObject* now = Ui::PressTargetAt(pos);
  GameObject* before = s.hovered.Get();
  if (now == before) return;
  PointerPress none{Handle<GameObject>(), pos, pos};
  const PointerEventData e = EventFor(kMousePointerId, pos, none);
  if (PointerHandler* h = LiveHandler(before)) h->OnPointerExit(e);
  s.hovered = Handle<GameObject>(now);
  if (PointerHandler* h = LiveHandler(now)) h->OnPointerEnter(e);
}

void OnDown(const PointerEvent& ev) {
  auto& s = US();
  GameObject* target = Ui::PressTargetAt(ev.position);
  PointerPress p{Handle<GameObject>(target), ev.position, ev.position};
  s.presses[ev.id] = p;
  if (PointerHandler* h = LiveHandler(target)) h->OnPointerDown(EventFor(ev.id, ev.position, p));
}

void OnMove(const PointerEvent& ev) {
  auto& s = US();
  auto it = s.presses.find(ev.id);
  if (it == s.presses.end()) {
    if (ev.id == kMousePointerId) Hover(ev.position);
    return;
  }
  PointerPress& p = it->second;
  PointerHandler* h = LiveHandler(p.target.Get());
  if (h && !p.dragging && h->WantsDrag() && glm::distance(ev.position, p.pressPos) >= UiSystem::dragThreshold) {
    p.dragging = true;
    PointerPress begin = p;
    begin.lastPos = p.pressPos;
    h->OnBeginDrag(EventFor(ev.id, ev.position, begin));
  }
  if (h && p.dragging) h->OnDrag(EventFor(ev.id, ev.position, p));
  p.lastPos = ev.position;
}

void OnUp(const PointerEvent& ev) {
  auto& s = US();
  auto it = s.presses.find(ev.id);
  if (it == s.presses.end()) return;
  const PointerPress p = it->second;
  s.presses.erase(it);
  GameObject* target = p.target.Get();
  const PointerEventData e = EventFor(ev.id, ev.position, p);
  if (PointerHandler* h = LiveHandler(target)) h->OnPointerUp(e);
  if (PointerHandler* h = LiveHandler(p.target.Get()); h && p.dragging) h->OnEndDrag(e);
  if (ev.phase == PointerPhase::Cancel || p.dragging) return;
  if (Ui::PressTargetAt(ev.position) != p.target.Get()) return;  // released elsewhere: no click
  if (PointerHandler* h = LiveHandler(p.target.Get())) h->OnPointerClick(e);
}

PressResult Fail(std::string msg) { return PressResult{false, std::move(msg)}; }

}  // namespace

// ---------------------------------------------------------------------------
// Look-ups

std::string Ui::PathOf(const GameObject* go) {
  std::string path;
  for (const Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
    path = path.empty() ? t->gameObject()->name : t->gameObject()->name + "/" + path;
  return path;
}

GameObject* Ui::FindWidget(std::string_view nameOrPath, std::string* error) {
  std::vector<GameObject*> exact, suffix;
  const bool isPath = nameOrPath.find('/') != std::string_view::npos;
  const std::string tail = "/" + std::string(nameOrPath);
  for (GameObject* g : GameObject::All()) {
    if (!isPath) {
      if (g->name == nameOrPath) exact.push_back(g);
      continue;
    }
    const std::string p = PathOf(g);
    if (p == nameOrPath) exact.push_back(g);
    else if (p.size() > tail.size() && p.compare(p.size() - tail.size(), tail.size(), tail) == 0) suffix.push_back(g);
  }
  std::vector<GameObject*>& found = exact.empty() ? suffix : exact;
  if (found.size() > 1) {  // several: the single active one is what a player sees
    std::vector<GameObject*> active;
    for (GameObject* g : found) if (g->activeInHierarchy()) active.push_back(g);
    if (active.size() == 1) return active.front();
    if (error) {
      *error = "\"" + std::string(nameOrPath) + "\" is ambiguous (" + std::to_string(found.size()) + " objects, e.g. \"" +
               PathOf(found[0]) + "\" and \"" + PathOf(found[1]) + "\"); use a path";
    }
    return nullptr;
  }
  if (found.empty()) {
    if (error) *error = "no widget named \"" + std::string(nameOrPath) + "\"";
    return nullptr;
  }
  return found.front();
}

Graphic* Ui::Raycast(glm::vec2 p) {
  const std::vector<Canvas*> canvases = Canvas::RootCanvases();
  for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
    const std::vector<Hit> order = DrawOrder(*c);
    for (auto h = order.rbegin(); h != order.rend(); ++h) {
      if (!h->graphic->raycastTarget || !h->blocks) continue;
      if (RectTransformUtility::RectangleContainsScreenPoint(h->graphic->rectTransform(), p)) return h->graphic;
    }
  }
  return nullptr;
}

GameObject* Ui::PressTargetAt(glm::vec2 p) {
  Graphic* g = Raycast(p);
  if (!g) return nullptr;
  GameObject* h = HandlerObject(g->gameObject());
  return h ? h : g->gameObject();  // a plain panel takes the press and does nothing
}

namespace {
// Active objects under canvases, depth first in draw order.
template <class F>
void ForEachActive(F&& visit) {
  std::vector<GameObject*> stack;
  for (Canvas* c : Canvas::RootCanvases()) {
    stack.assign(1, c->gameObject());
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      if (!g->activeInHierarchy()) continue;
      visit(*g);
      const auto& ch = g->transform().children();
      for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back((*it)->gameObject());
    }
  }
}
}  // namespace

std::vector<std::string> Ui::ActiveNames() {
  std::vector<std::string> out;
  ForEachActive([&](GameObject& g) { out.push_back(g.name); });
  return out;
}

std::vector<std::string> Ui::VisibleTexts() {
  std::vector<std::string> out;
  ForEachActive([&](GameObject& g) {
    if (ui::Text* t = g.GetComponent<ui::Text>(); t && t->enabled() && !t->shownText().empty())
      out.push_back(t->shownText());
  });
  return out;
}

PressResult Ui::Press(std::string_view nameOrPath) {
  std::string error;
  GameObject* g = FindWidget(nameOrPath, &error);
  if (!g) return PressResult{false, error};
  return Press(g);
}

PressResult Ui::Press(GameObject* widget) {
  if (!widget || widget->isDestroyed()) return Fail("no such widget (null or destroyed)");
  const std::string path = "\"" + PathOf(widget) + "\"";
  if (!widget->activeInHierarchy()) return Fail(path + " is hidden (not active in the hierarchy)");
  PointerHandler* h = LiveHandler(widget);
  if (!h) {
    if (HandlerOf(widget)) return Fail(path + " is disabled (its widget component is off)");
    return Fail(path + " is not a pressable widget (no Button, Toggle, Slider, DragArea or Joystick)");
  }
  if (!h->IsInteractable()) return Fail(path + " is disabled (not interactable)");
  auto* rt = widget->GetComponent<RectTransform>();
  Canvas* canvas = rt ? rt->canvas() : nullptr;
  if (!canvas || !canvas->isActiveAndEnabled()) return Fail(path + " is not on an active canvas");
  const Rect sr = rt->ScreenRect();
  if (sr.width() <= 0 || sr.height() <= 0) return Fail(path + " has no size on screen");
  const glm::vec2 c = sr.center();
  if (c.x < 0 || c.y < 0 || c.x > Canvas::screenSize.x || c.y > Canvas::screenSize.y)
    return Fail(path + " is off screen");
  GameObject* at = PressTargetAt(c);
  if (!at) return Fail(path + " has no raycast target at its centre");
  if (at != widget) return Fail(path + " is covered by \"" + PathOf(at) + "\"");
  Handle<GameObject> keep(widget);
  PointerEventData e;
  e.pointerId = -2;
  e.position = e.pressPosition = c;
  h->OnPointerDown(e);
  if (PointerHandler* live = LiveHandler(keep.Get())) live->OnPointerUp(e);
  if (PointerHandler* live = LiveHandler(keep.Get())) live->OnPointerClick(e);
  return PressResult{true, {}};
}

// ---------------------------------------------------------------------------
// Frame hooks

void UiSystem::SetScreenSize(glm::vec2 size) {
  Canvas::screenSize = glm::max(size, glm::vec2(1));
  Input::SetScreenSize(Canvas::screenSize);
}

void UiSystem::ProcessInput() {
  Input::BeginFrame();  // no-op when engine/input's hook already ran this frame
  for (const PointerEvent& ev : Input::pointerEvents()) {
    switch (ev.phase) {
      case PointerPhase::Down: OnDown(ev); break;
      case PointerPhase::Move: OnMove(ev); break;
      case PointerPhase::Up:
      case PointerPhase::Cancel: OnUp(ev); break;
    }
  }
  // Keyboard and gamepad actions press the on-screen button bound to them, under the same rules.
  std::vector<Handle<GameObject>> bound;
  for (Canvas* c : Canvas::RootCanvases())
    for (Selectable* s : c->gameObject()->GetComponentsInChildren<Selectable>())
      if (!s->action.empty() && s->isActiveAndEnabled() && Input::GetActionDown(s->action))
        bound.push_back(Handle<GameObject>(s->gameObject()));
  for (auto& h : bound) {
    const PressResult r = Ui::Press(h.Get());
    if (!r) Log::Debug("Ui: action press refused: {}", r.error);
  }
}

void UiSystem::Render() {
  DrawList2D& list = DrawList2D::Overlay();
  list.Clear();
  if (!DrawList2D::overlayWanted) return;  // a back end that draws nothing
  DrawContext ctx;
  ctx.list = &list;
  auto emit = [&](Graphic* g, float alpha, bool) {
    ctx.alpha = alpha;
    g->Emit(ctx);
  };
  for (Canvas* c : Canvas::RootCanvases()) Walk(c->gameObject(), 1.f, true, emit);
}

void UiSystem::Install() {
  US() = UiState{};
  InputSystem::Install();
  Runtime::AddHook(Hook::Input, [] { ProcessInput(); });
  Runtime::AddHook(Hook::Render, [] { Render(); });
}

}  // namespace yishou
