/*
 * Builds the touch controls in code and feeds them to the player once per frame. Create makes the
 * canvas, its widgets and the component that refers to them; Start connects clicks, drags and the
 * CanEat event. Drags gather in dragDelta_ between frames, and Update merges them with the
 * engine's input and writes both vectors into the player's PlayerInputs.
 */
#include "game/world/WorldControls.h"

#include "engine/core/GameObject.h"
#include "engine/events/EventBus.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SpriteFactory.h"
#include "game/data/Events.h"
#include "game/player/PlayerCtrl.h"
#include "game/player/PlayerInputs.h"

namespace yishou {
namespace {

GameObject* Widget(const char* name, GameObject* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                   const char* sprite, glm::vec4 color = glm::vec4(1)) {
  GameObject* go = GameObject::Create(name, parent);
  go->AddComponent<ui::RectTransform>()->Place(anchor, pos, size);
  auto* img = go->AddComponent<ui::Image>();
  img->sprite = ui::SpriteFactory::Get(sprite);
  img->color = color;
  return go;
}

void Label(GameObject* parent, const char* text) {
  GameObject* go = GameObject::Create("Text", parent);
  go->AddComponent<ui::RectTransform>()->Stretch();
  auto* t = go->AddComponent<ui::Text>();
  t->text = text;
  t->fontSize = 30;
  t->alignment = ui::TextAnchor::MiddleCenter;
  t->color = {0.2f, 0.12f, 0.05f, 1};
}

// Anchored to the bottom right corner, so a negative x moves the button left into the screen.
ui::Button* ActionButton(const char* name, const char* text, const char* action, GameObject* parent, glm::vec2 pos,
                         float size) {
  GameObject* go = Widget(name, parent, {1, 0}, pos, {size, size}, "UI/RoundButton");
  auto* b = go->AddComponent<ui::Button>();
  b->action = action;
  Label(go, text);
  return b;
}

}  // namespace

WorldControls* WorldControls::Instance() { return instance_.Get(); }

WorldControls* WorldControls::Create() {
  GameObject* root = GameObject::Create("ControlCanvas");
  root->AddComponent<ui::Canvas>()->sortingOrder = 1;
  root->AddComponent<ui::RectTransform>();
  // The look area lies under everything else on the right, so buttons win over it.
  GameObject* look = GameObject::Create("LookArea", root);
  // Centred 320 right of the middle and 640 wide, it covers 0 to 640 to the right of the centre
  // line.
  look->AddComponent<ui::RectTransform>()->Place({0.5f, 0.5f}, {320, 0}, {640, 720});
  // Alpha 0 keeps the area invisible while the image is still there to receive drags.
  look->AddComponent<ui::Image>()->color = {1, 1, 1, 0};
  auto* drag = look->AddComponent<ui::DragArea>();

  GameObject* stick = Widget("Joystick", root, {0, 0}, {190, 190}, {240, 240}, "UI/JoystickBase");
  GameObject* knob = Widget("Knob", stick, {0.5f, 0.5f}, {0, 0}, {110, 110}, "UI/JoystickKnob");
  // The knob lies on top of the base; without this it would catch the touches meant for the
  // Joystick on the base.
  knob->GetComponent<ui::Image>()->raycastTarget = false;
  auto* joy = stick->AddComponent<ui::Joystick>();
  joy->knob = Handle<ui::RectTransform>(ui::Rt(knob));

  auto* attack = ActionButton("AttackBtn", "攻击", "Attack", root, {-150, 150}, 170);
  auto* eat = ActionButton("EatBtn", "吞噬", "Eat", root, {-330, 120}, 120);
  eat->gameObject()->SetActive(false);  // shown by "CanEat"

  auto* c = root->AddComponent<WorldControls>();
  // These references are filled in after the component is added, and Start reads them, so they
  // must be set before Start runs.
  c->joystick = Handle<ui::Joystick>(joy);
  c->lookArea = Handle<ui::DragArea>(drag);
  c->AttackBtn = Handle<ui::Button>(attack);
  c->EatBtn = Handle<ui::Button>(eat);
  return c;
}

void WorldControls::Awake() { instance_ = Handle<WorldControls>(this); }

// The click handlers look the player up at each click, so a player created or replaced later still
// works.
void WorldControls::Start() {
  Handle<WorldControls> self(this);
  if (auto* a = AttackBtn.Get())
    a->onClick.AddListener([] { if (auto* p = PlayerCtrl::Instance()) p->Attack(); });
  if (auto* e = EatBtn.Get()) {
    e->onClick.AddListener([] { if (auto* p = PlayerCtrl::Instance()) p->Eat(); });
  }
  if (auto* l = lookArea.Get())
    l->onDrag.AddListener([self](const ui::PointerEventData& d) {
      // Several drag events can arrive in one frame, so they are added up rather than overwritten.
      if (auto* c = self.Get()) c->dragDelta_ += d.delta;
    });
  EventBus::On(ev::CanEat, [self](bool canEat) {
    if (auto* c = self.Get())
      if (auto* e = c->EatBtn.Get()) e->gameObject()->SetActive(canEat);
  }, [self] { return bool(self); });
}

void WorldControls::Update() {
  auto* stick = joystick.Get();
  move = stick ? stick->output() : Input::GetMove();  // the stick shows the virtual move while untouched
  look = Input::GetLook() + dragDelta_;
  // Cleared before the player check, so drags made while there is no player do not pile up into
  // one big turn later.
  dragDelta_ = glm::vec2(0);
  PlayerCtrl* p = PlayerCtrl::Instance();
  PlayerInputs* in = p ? p->_input.Get() : nullptr;
  if (!in) return;
  in->followEngineInput = false;  // these controls are the input now
  in->move = move;
  in->look = look;
}

// Leaves the instance alone when a newer canvas has already taken it.
void WorldControls::OnDestroy() {
  if (instance_.Get() == this) instance_ = {};
}

}  // namespace yishou
