// Canvas walking (draw and hit order), pointer routing, Press and look-ups.
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace yishou {

using namespace ui;

// ---------------------------------------------------------------------------
// Modal panels: one shown at a time, the rest waiting their turn

namespace ui {
struct ModalState {
  std::vector<Handle<FocusScope>> shown;    // opened in this order; the last is on top
  std::vector<Handle<FocusScope>> waiting;  // opened by the game while another showed
  bool pausedWorld = false;

  static ModalState& Get() {
    static ModalState m;
    return m;
  }

  // Scopes that open during a press are the player's own step from the
  // panel below (the settings from the pause panel): they go over it.
  struct PlayerPress {
    std::vector<FocusScope*> before;
    PlayerPress() {
      for (FocusScope* f : FocusScope::All())
        if (f->modal && f->isActiveAndEnabled()) before.push_back(f);
    }
    ~PlayerPress() {
      for (FocusScope* f : FocusScope::All())
        if (f->modal && f->isActiveAndEnabled() && std::find(before.begin(), before.end(), f) == before.end())
          f->byPress_ = true;
    }
  };

  static bool Tracked(const std::vector<Handle<FocusScope>>& v, const FocusScope* f) {
    return std::any_of(v.begin(), v.end(), [f](const Handle<FocusScope>& h) { return h.Get() == f; });
  }
  static bool Above(const GameObject* go, const GameObject* root) {
    for (const Transform* t = go ? go->transform().parent() : nullptr; t; t = t->parent())
      if (t->gameObject() == root) return true;
    return false;
  }

  // An own group on the panel hides it without touching the panel's own fades.
  static void Hide(FocusScope* f, bool hide) {
    if (f->hidden_ == hide) return;
    f->hidden_ = hide;
    auto* g = static_cast<CanvasGroup*>(f->hideGroup_.Get());
    if (!g) {
      g = f->gameObject()->AddComponent<CanvasGroup>();
      f->hideGroup_ = Handle<Component>(g);
    }
    g->alpha = hide ? 0.f : 1.f;
    g->blocksRaycasts = g->interactable = !hide;
  }

  // No widget of another panel or canvas may lie over the top panel's close
  // control (a button the HUD shows over the full map's): it steps aside,
  // unseen and out of reach, while that panel shows.
  std::vector<Handle<CanvasGroup>> covers;
  void UncoverClose(FocusScope* top) {
    for (auto& g : covers)
      if (CanvasGroup* c = g.Get()) c->alpha = 1, c->blocksRaycasts = c->interactable = true;
    GameObject* close = top && !top->hidden_ ? Ui::CloseButtonOf(top) : nullptr;
    for (int guard = 0; close && guard < 4; ++guard) {
      GameObject* at = Ui::PressTargetAt(Rt(close)->ScreenRect().center());
      if (!at || at == close || Under(at, top->gameObject())) break;
      CanvasGroup* g = nullptr;
      for (auto& h : covers)
        if (h && h->gameObject() == at) g = h.Get();
      if (!g) {
        g = at->AddComponent<CanvasGroup>();
        covers.emplace_back(g);
      }
      g->alpha = 0, g->blocksRaycasts = g->interactable = false;
    }
    std::erase_if(covers, [](const Handle<CanvasGroup>& h) { return !h; });
  }
  static bool Under(const GameObject* go, const GameObject* root) {
    for (const Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
      if (t->gameObject() == root) return true;
    return false;
  }

  // A card bigger than the screen (a large interface scale) is drawn smaller
  // until it fits, header and footer on screen; it is never enlarged.
  std::vector<std::pair<Handle<RectTransform>, float>> shrunk;  // card, the scale it had
  void FitCards() {
    std::erase_if(shrunk, [](const auto& s) { return !s.first; });
    for (FocusScope* f : FocusScope::All()) {
      if (!f->isActiveAndEnabled()) continue;
      for (Transform* c : f->transform().children()) {
        auto* rt = c->gameObject()->GetComponent<RectTransform>();
        if (!rt || !c->gameObject()->activeSelf() || rt->anchorMin != rt->anchorMax) continue;
        auto at = std::find_if(shrunk.begin(), shrunk.end(), [rt](const auto& s) { return s.first.Get() == rt; });
        const float now = c->localScale().x;
        const float own = at != shrunk.end() ? at->second : now;
        if (own <= 0 || now <= 0) continue;
        const glm::vec2 full = rt->ScreenRect().size() / now * own;
        const glm::vec2 room = Canvas::screenSize * 0.98f;
        const float fit = std::min({1.f, room.x / std::max(full.x, 1.f), room.y / std::max(full.y, 1.f)});
        if (fit < 0.999f) {
          if (at == shrunk.end()) shrunk.emplace_back(Handle<RectTransform>(rt), now);
          if (std::abs(now - own * fit) > 1e-3f) c->SetLocalScale(glm::vec3(own * fit, own * fit, 1));
        } else if (at != shrunk.end()) {
          c->SetLocalScale(glm::vec3(own, own, 1));
          shrunk.erase(at);
        }
      }
    }
  }

  void Update() {
    FitCards();
    auto closed = [](const Handle<FocusScope>& h) {
      FocusScope* f = h.Get();
      if (f && !f->isActiveAndEnabled()) {
        Hide(f, false);  // opened again, it starts seen
        f->byPress_ = false;
      }
      return !f || !f->isActiveAndEnabled();
    };
    std::erase_if(shown, closed);
    std::erase_if(waiting, closed);
    for (FocusScope* f : FocusScope::All()) {
      if (!f->modal || !f->isActiveAndEnabled() || Tracked(shown, f) || Tracked(waiting, f)) continue;
      if (shown.empty() || f->byPress_) shown.push_back(Handle<FocusScope>(f));
      else waiting.push_back(Handle<FocusScope>(f));
      f->byPress_ = false;
    }
    if (shown.empty() && !waiting.empty()) {
      shown.push_back(waiting.front());
      waiting.erase(waiting.begin());
    }
    // The top panel and the panels it lies inside are seen; every other waits.
    GameObject* top = shown.empty() ? nullptr : shown.back()->gameObject();
    bool pause = false;
    for (auto& h : shown) {
      const bool seen = h->gameObject() == top || Above(top, h->gameObject());
      Hide(h.Get(), !seen);
      pause |= h->pausesWorld;
    }
    for (auto& h : waiting) Hide(h.Get(), true);
    UncoverClose(shown.empty() ? nullptr : shown.back().Get());
    // Other writers of the time scale (a hit-stop) must not wake a paused world.
    if (pause) Time::timeScale = 0;
    else if (pausedWorld) Time::timeScale = 1;
    pausedWorld = pause;
  }
};
}  // namespace ui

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
  Handle<GameObject> focused;
  Handle<FocusScope> focusScope;  // the scope `focused` belongs to
  bool focusChosen = false;       // moved there by the player (keys, hover, click)
  glm::vec2 lastHover{-1e9f};     // where the pointer last moved focus
  int64_t cancelFrame = -1;       // the frame Escape closed a panel in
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

// The handler a drag starting at `p` reaches once it leaves `above` (a
// button): the first handler drawn under it there, when that one takes
// drags; null when the next thing under it is a plain panel or another
// button (a panel's shade keeps the world's look area out of reach).
GameObject* DragTargetUnder(glm::vec2 p, GameObject* above) {
  const std::vector<Canvas*> canvases = Canvas::RootCanvases();
  for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
    const std::vector<Hit> order = DrawOrder(*c);
    for (auto h = order.rbegin(); h != order.rend(); ++h) {
      if (!h->graphic->raycastTarget || !h->blocks) continue;
      if (!RectTransformUtility::RectangleContainsScreenPoint(h->graphic->rectTransform(), p)) continue;
      GameObject* owner = HandlerObject(h->graphic->gameObject());
      if (owner == above) continue;  // the button and its own parts
      PointerHandler* handler = LiveHandler(owner);
      return handler && handler->WantsDrag() ? owner : nullptr;
    }
  }
  return nullptr;
}

void Hover(glm::vec2 pos) {
  auto& s = US();
  GameObject* now = Ui::PressTargetAt(pos);
  GameObject* before = s.hovered.Get();
  // A panel opening under a resting pointer, or a motion event that did not
  // move it, leaves the keyboard's focus where it is.
  const bool moved = glm::distance(pos, s.lastHover) >= 1;
  s.lastHover = pos;
  if (now != before) {
    PointerPress none{Handle<GameObject>(), pos, pos};
    const PointerEventData e = EventFor(kMousePointerId, pos, none);
    if (PointerHandler* h = LiveHandler(before)) h->OnPointerExit(e);
    s.hovered = Handle<GameObject>(now);
    if (PointerHandler* h = LiveHandler(now)) h->OnPointerEnter(e);
  }
  if (now && moved && Ui::Focused() != now) Ui::SetFocus(now);
}

void OnDown(const PointerEvent& ev) {
  auto& s = US();
  GameObject* target = Ui::PressTargetAt(ev.position);
  PointerPress p{Handle<GameObject>(target), ev.position, ev.position};
  s.presses[ev.id] = p;
  if (target && ev.id == kMousePointerId) Ui::SetFocus(target);  // a finger needs no frame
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
  // A press on a button that moves on is no click: it becomes a drag of
  // what lies under the button (the look area turns the view).
  if (h && !p.dragging && !h->WantsDrag() && glm::distance(ev.position, p.pressPos) >= UiSystem::buttonDragThreshold)
    if (GameObject* under = DragTargetUnder(p.pressPos, p.target.Get())) {
      h->OnPointerUp(EventFor(ev.id, ev.position, p));  // the button lets go, pressed look and all
      p.target = Handle<GameObject>(under);
      h = LiveHandler(under);
      h->OnPointerDown(EventFor(ev.id, p.pressPos, p));
    }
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
  ModalState::PlayerPress press;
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
  GameObject::ForEach([&](GameObject* g) {
    if (!isPath) {
      if (g->name == nameOrPath) exact.push_back(g);
      return;
    }
    const std::string p = PathOf(g);
    if (p == nameOrPath) exact.push_back(g);
    else if (p.size() > tail.size() && p.compare(p.size() - tail.size(), tail.size(), tail) == 0) suffix.push_back(g);
  });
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

bool Ui::Ready(GameObject* widget) {
  for (const Transform* t = widget ? &widget->transform() : nullptr; t; t = t->parent())
    for (const auto& c : t->gameObject()->components())
      if (c->isActiveAndEnabled() && !c->started()) return false;
  return true;
}

std::string Ui::WhyNotPressable(GameObject* widget) {
  if (!widget || widget->isDestroyed()) return "no such widget (null or destroyed)";
  const std::string path = "\"" + PathOf(widget) + "\"";
  if (!widget->activeInHierarchy()) return path + " is hidden (not active in the hierarchy)";
  PointerHandler* h = LiveHandler(widget);
  if (!h) {
    if (HandlerOf(widget)) return path + " is disabled (its widget component is off)";
    return path + " is not a pressable widget (no Button, Toggle, Slider, DragArea or Joystick)";
  }
  if (!h->IsInteractable()) return path + " is disabled (not interactable)";
  auto* rt = widget->GetComponent<RectTransform>();
  Canvas* canvas = rt ? rt->canvas() : nullptr;
  if (!canvas || !canvas->isActiveAndEnabled()) return path + " is not on an active canvas";
  const Rect sr = rt->ScreenRect();
  if (sr.width() <= 0 || sr.height() <= 0) return path + " has no size on screen";
  const glm::vec2 c = sr.center();
  if (c.x < 0 || c.y < 0 || c.x > Canvas::screenSize.x || c.y > Canvas::screenSize.y) return path + " is off screen";
  GameObject* at = PressTargetAt(c);
  if (!at) return path + " has no raycast target at its centre";
  if (at != widget) return path + " is covered by \"" + PathOf(at) + "\"";
  return {};
}

namespace {
void Click(GameObject* widget) {
  ModalState::PlayerPress press;
  Handle<GameObject> keep(widget);
  PointerEventData e;
  e.pointerId = -2;
  e.position = e.pressPosition = ui::Rt(widget)->ScreenRect().center();
  LiveHandler(widget)->OnPointerDown(e);
  if (PointerHandler* live = LiveHandler(keep.Get())) live->OnPointerUp(e);
  if (PointerHandler* live = LiveHandler(keep.Get())) live->OnPointerClick(e);
}
}  // namespace

PressResult Ui::Press(GameObject* widget) {
  if (std::string why = WhyNotPressable(widget); !why.empty()) return Fail(std::move(why));
  Click(widget);
  return PressResult{true, {}};
}

GameObject* Ui::CloseButtonOf(ui::FocusScope* scope) {
  if (!scope) return nullptr;
  auto usable = [](Selectable* s) { return s && s->isActiveAndEnabled() && LiveHandler(s->gameObject()) && s->IsInteractable(); };
  if (Selectable* c = scope->closeButton.Get(); usable(c)) return c->gameObject();
  // Else the nearest button named "...CloseBtn" (a confirmation inside the
  // panel is a scope of its own and answers for itself).
  GameObject* best = nullptr;
  int bestDepth = 1 << 30;
  for (Selectable* s : scope->gameObject()->GetComponentsInChildren<Selectable>()) {
    if (!usable(s) || !s->gameObject()->name.ends_with("CloseBtn")) continue;
    int depth = 0;
    for (const Transform* t = &s->transform(); t && t != &scope->transform(); t = t->parent()) ++depth;
    if (depth < bestDepth) best = s->gameObject(), bestDepth = depth;
  }
  return best;
}

bool Ui::CloseTopPanel() {
  GameObject* close = CloseButtonOf(TopFocusScope());
  if (!close) return false;
  // Escape closes what is on top even where a stray widget lies over its button.
  Click(close);
  return true;
}

bool Ui::CancelTakenThisFrame() { return US().cancelFrame == Time::frameCount; }

// ---------------------------------------------------------------------------
// Focus

namespace {

// Sibling indices from the root down, with the root canvas's rank first:
// comparing two of them compares draw order.
std::vector<int> DrawKey(GameObject* go, const std::vector<Canvas*>& canvases) {
  std::vector<int> key;
  const Transform* t = &go->transform();
  for (; t->parent(); t = t->parent()) key.push_back(t->GetSiblingIndex());
  const auto at = std::find(canvases.begin(), canvases.end(), t->gameObject()->GetComponent<Canvas>());
  key.push_back(at == canvases.end() ? -1 : int(at - canvases.begin()));
  std::reverse(key.begin(), key.end());
  return key;
}

bool Under(const GameObject* go, const GameObject* root) {
  for (const Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
    if (t->gameObject() == root) return true;
  return false;
}

// Buttons, toggles and sliders take focus (left and right move a focused
// slider); drag areas and sticks are for pointers.
bool FocusKind(GameObject* go) { return go && go->GetComponent<Selectable>(); }

// A focused slider takes left and right as a nudge of a twentieth of its
// range (a whole step at least for whole numbers), as a drag would.
bool NudgeSlider(GameObject* focused, Ui::FocusMove move) {
  auto* slider = focused ? focused->GetComponent<Slider>() : nullptr;
  if (!slider || (move != Ui::FocusMove::Left && move != Ui::FocusMove::Right)) return false;
  float step = (slider->maxValue - slider->minValue) / 20;
  if (slider->wholeNumbers) step = std::max(1.f, std::round(step));
  slider->SetValue(slider->value() + (move == Ui::FocusMove::Right ? step : -step));
  return true;
}

// Any button a player could press now: a modal panel's shade already keeps
// what lies under it out, and a screen's loose buttons (a gear beside the
// start panel) stay in reach.
bool FocusableIn(GameObject* go, FocusScope* scope) {
  return go && scope && FocusKind(go) && Ui::WhyNotPressable(go).empty();
}

glm::vec2 CentreOf(GameObject* go) { return Rt(go)->ScreenRect().center(); }

bool Among(const std::vector<GameObject*>& list, const Handle<Selectable>& pick) {
  return pick && std::find(list.begin(), list.end(), pick->gameObject()) != list.end();
}

// Where focus goes when `scopes` (top first) change: the top scope's last or
// preferred choice, its own accept button, its first in reading order; for a
// top scope without a button of its own (a screen between steps), what the
// scopes under it would pick; else any.
GameObject* DefaultFocus(const std::vector<FocusScope*>& scopes, const std::vector<GameObject*>& candidates) {
  if (candidates.empty() || scopes.empty()) return nullptr;
  FocusScope* top = scopes.front();
  if (Among(candidates, top->lastSelected)) return top->lastSelected->gameObject();
  for (const Handle<Selectable>& pick : top->preferred)
    if (Among(candidates, pick)) return pick->gameObject();
  for (GameObject* g : candidates)
    if (Under(g, top->gameObject()) && g->GetComponent<Selectable>()->action == "Confirm") return g;
  for (GameObject* g : candidates)
    if (Under(g, top->gameObject())) return g;
  for (size_t i = 1; i < scopes.size(); ++i) {
    if (Among(candidates, scopes[i]->lastSelected)) return scopes[i]->lastSelected->gameObject();
    for (const Handle<Selectable>& pick : scopes[i]->preferred)
      if (Among(candidates, pick)) return pick->gameObject();
  }
  return candidates.front();
}

}  // namespace

namespace {
// Active scopes under live canvases, the last drawn (the topmost) first.
std::vector<FocusScope*> ScopesTopFirst() {
  std::vector<std::pair<std::vector<int>, FocusScope*>> keyed;
  std::vector<Canvas*> canvases;
  for (FocusScope* f : FocusScope::All()) {
    if (!f->isActiveAndEnabled() || f->Waiting()) continue;
    if (canvases.empty()) canvases = Canvas::RootCanvases();
    std::vector<int> key = DrawKey(f->gameObject(), canvases);
    if (key.front() >= 0) keyed.emplace_back(std::move(key), f);  // else not under a live canvas
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<FocusScope*> out;
  for (auto& k : keyed) out.push_back(k.second);
  return out;
}
}  // namespace

FocusScope* Ui::TopFocusScope() {
  const std::vector<FocusScope*> scopes = ScopesTopFirst();
  return scopes.empty() ? nullptr : scopes.front();
}

std::vector<GameObject*> Ui::Focusable() {
  FocusScope* scope = TopFocusScope();
  std::vector<GameObject*> out;
  if (!scope) return out;
  for (Canvas* c : Canvas::RootCanvases())
    for (Selectable* s : c->gameObject()->GetComponentsInChildren<Selectable>())
      if (FocusableIn(s->gameObject(), scope)) out.push_back(s->gameObject());
  // Rows top to bottom (a centre within half the row's first height joins it), each left to right.
  std::stable_sort(out.begin(), out.end(), [](GameObject* a, GameObject* b) { return CentreOf(a).y < CentreOf(b).y; });
  std::vector<GameObject*> sorted;
  for (size_t i = 0; i < out.size();) {
    const float rowY = CentreOf(out[i]).y, tol = Rt(out[i])->ScreenRect().height() * 0.5f;
    size_t j = i;
    while (j < out.size() && CentreOf(out[j]).y - rowY <= tol) ++j;
    std::stable_sort(out.begin() + long(i), out.begin() + long(j),
                     [](GameObject* a, GameObject* b) { return CentreOf(a).x < CentreOf(b).x; });
    sorted.insert(sorted.end(), out.begin() + long(i), out.begin() + long(j));
    i = j;
  }
  return sorted;
}

GameObject* Ui::Focused() {
  auto& s = US();
  FocusScope* scope = TopFocusScope();
  if (s.focusScope.Get() != scope) {  // another scope came on top, or this one closed
    if (FocusScope* old = s.focusScope.Get(); old && old->isActiveAndEnabled() && s.focused && s.focusChosen)
      old->lastSelected = Handle<Selectable>(s.focused->GetComponent<Selectable>());
    s.focusScope = Handle<FocusScope>(scope);
    s.focused = {};
    s.focusChosen = false;
  }
  if (!scope) return nullptr;
  // A focus the player moved stays while it can be pressed; one the game
  // picked follows the screen (a button that appears later may lead on).
  if (GameObject* f = s.focused.Get(); s.focusChosen && FocusableIn(f, scope)) return f;
  s.focusChosen = false;
  s.focused = Handle<GameObject>(DefaultFocus(ScopesTopFirst(), Focusable()));
  return s.focused.Get();
}

bool Ui::SetFocus(GameObject* widget) {
  FocusScope* scope = TopFocusScope();
  if (!FocusableIn(widget, scope)) return false;
  Focused();  // settles a change of scope first
  US().focused = Handle<GameObject>(widget);
  US().focusChosen = true;
  return true;
}

GameObject* Ui::MoveFocus(FocusMove move) {
  GameObject* from = Focused();
  if (!from) return nullptr;
  const std::vector<GameObject*> all = Focusable();
  if (move == FocusMove::Next || move == FocusMove::Prev) {
    const auto at = std::find(all.begin(), all.end(), from);
    const long n = long(all.size()), i = at == all.end() ? 0 : long(at - all.begin());
    SetFocus(all[size_t((i + (move == FocusMove::Next ? 1 : n - 1)) % n)]);
    return Focused();
  }
  // Screen y grows downwards.
  const glm::vec2 dir = move == FocusMove::Up ? glm::vec2(0, -1) : move == FocusMove::Down ? glm::vec2(0, 1)
                        : move == FocusMove::Left ? glm::vec2(-1, 0) : glm::vec2(1, 0);
  const glm::vec2 c = CentreOf(from);
  // The extent across the move: heights for left and right, widths for up and down.
  auto breadth = [&](GameObject* g) {
    const Rect r = Rt(g)->ScreenRect();
    return dir.x != 0 ? r.height() : r.width();
  };
  GameObject* best = nullptr;
  float bestScore = 0;
  bool bestInLine = false;
  for (GameObject* g : all) {
    if (g == from) continue;
    const glm::vec2 v = CentreOf(g) - c;
    const float along = glm::dot(v, dir), across = std::abs(v.x * dir.y - v.y * dir.x);
    if (along <= 1) continue;  // not that way
    // In line (the same row or column) first, the nearest of them; else
    // straight ahead beats a nearer one off to the side.
    const bool inLine = across <= 0.5f * std::max(breadth(from), breadth(g));
    const float score = inLine ? along : along + 2 * across;
    if (!best || (inLine && !bestInLine) || (inLine == bestInLine && score < bestScore))
      best = g, bestScore = score, bestInLine = inLine;
  }
  if (best) SetFocus(best);
  return Focused();
}

// ---------------------------------------------------------------------------
// Frame hooks

void UiSystem::SetScreenSize(glm::vec2 size) {
  Canvas::screenSize = glm::max(size, glm::vec2(1));
  Input::SetScreenSize(Canvas::screenSize);
}

void UiSystem::ProcessInput() {
  Input::BeginFrame();  // no-op when engine/input's hook already ran this frame
  ModalState::Get().Update();
  for (const PointerEvent& ev : Input::pointerEvents()) {
    switch (ev.phase) {
      case PointerPhase::Down: OnDown(ev); break;
      case PointerPhase::Move: OnMove(ev); break;
      case PointerPhase::Up:
      case PointerPhase::Cancel: OnUp(ev); break;
    }
  }
  // Focus navigation first: where it takes a key, bound presses wait for the next frame.
  std::optional<Ui::FocusMove> move;
  const bool back = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
  if (Input::GetActionDown("FocusUp")) move = Ui::FocusMove::Up;
  else if (Input::GetActionDown("FocusDown")) move = Ui::FocusMove::Down;
  else if (Input::GetActionDown("FocusLeft")) move = Ui::FocusMove::Left;
  else if (Input::GetActionDown("FocusRight")) move = Ui::FocusMove::Right;
  else if (Input::GetActionDown("FocusNext")) move = back ? Ui::FocusMove::Prev : Ui::FocusMove::Next;
  // Escape (the pad's Back) closes the top panel on every screen; a panel
  // without a close button waits for its own answer, and the game decides
  // what Escape means with no panel open.
  if ((Input::GetActionDown("Cancel") || Input::GetActionDown("Pause")) && !Input::capturing() && Ui::CloseTopPanel()) {
    US().cancelFrame = Time::frameCount;
    return;
  }
  const bool submit = Input::GetActionDown("Submit");
  if ((move || submit) && Ui::TopFocusScope()) {
    if (move && !NudgeSlider(Ui::Focused(), *move)) Ui::MoveFocus(*move);
    if (submit)
      if (GameObject* f = Ui::Focused(); f && !f->GetComponent<Slider>()) {
        const PressResult r = Ui::Press(f);
        if (!r) Log::Debug("Ui: focus press refused: {}", r.error);
      }
    return;
  }
  // Keyboard and gamepad actions press the on-screen button bound to them, under the same rules.
  // Most frames press nothing: the canvas walk is skipped then.
  if (!Input::anyActionDown()) return;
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

namespace {
// A pale gold frame with a dark edge either side, just outside the button, so it
// reads on light and dark pictures alike; it breathes slowly to catch the eye.
void DrawFocusFrame(DrawList2D& list, RectTransform& rt) {
  Canvas* c = rt.canvas();
  const float k = c ? c->scaleFactor() : 1.f;
  const Rect r = rt.ScreenRect();
  const float gap = 4 * k, w = std::max(3.f, 6 * k), edge = std::max(1.f, 2 * k);
  const float pulse = 0.9f + 0.1f * float(std::sin(Time::unscaledTime * 5.0));
  auto ring = [&](float inset, float width, glm::vec4 col) {
    const glm::vec2 lo = r.min - glm::vec2(inset), hi = r.max + glm::vec2(inset);
    list.AddRect(lo, {hi.x, lo.y + width}, col);
    list.AddRect({lo.x, hi.y - width}, hi, col);
    list.AddRect({lo.x, lo.y + width}, {lo.x + width, hi.y - width}, col);
    list.AddRect({hi.x - width, lo.y + width}, {hi.x, hi.y - width}, col);
  };
  const glm::vec4 dark{0.08f, 0.05f, 0.02f, 0.85f};
  ring(gap + w + edge, edge, dark);
  glm::vec4 gold = UiSystem::focusColor;
  gold.a *= pulse;
  ring(gap + w, w, gold);
  ring(gap, edge, dark);
}
}  // namespace

void UiSystem::Render() {
  DrawList2D& list = DrawList2D::Overlay();
  list.Clear();
  ModalState::Get().Update();  // a panel the game opened this frame waits unseen
  if (!DrawList2D::overlayWanted) return;  // a back end that draws nothing
  DrawContext ctx;
  ctx.list = &list;
  auto emit = [&](Graphic* g, float alpha, bool) {
    ctx.alpha = alpha;
    g->Emit(ctx);
  };
  // The focus frame goes over its own canvas, under any canvas above it (a splash, an advert).
  GameObject* focused = Ui::Focused();
  Canvas* focusCanvas = focused ? Rt(focused)->canvas() : nullptr;
  for (Canvas* c : Canvas::RootCanvases()) {
    Walk(c->gameObject(), 1.f, true, emit);
    if (c == focusCanvas) DrawFocusFrame(list, *Rt(focused));
  }
}

namespace {
HookHandle inputHook, renderHook;
}

void UiSystem::Install() {
  US() = UiState{};
  ModalState::Get() = ModalState{};
  InputSystem::Install();
  Runtime::ReplaceHook(inputHook, Hook::Input, HookOrder::UiInput, [] { ProcessInput(); });
  Runtime::ReplaceHook(renderHook, Hook::Render, HookOrder::UiOverlay, [] { Render(); });
}

}  // namespace yishou
