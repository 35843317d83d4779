/*
 * Builds small widget trees in code: objects are created under a parent, given a RectTransform,
 * then given the graphics and widget components that UiSystem later draws and routes presses to.
 * Box is the common base of the button, slider and toggle, while ConfirmPopup combines Cover, Box,
 * Label and TextButton. Pictures are looked up by name through SpriteFactory. No state is kept
 * between calls, and results are raw pointers, so code that may outlive a widget holds a Handle,
 * as the popup's listener does.
 */
#include "engine/ui/UiBuild.h"

#include <algorithm>

#include "engine/ui/RectTransform.h"
#include "engine/ui/SpriteFactory.h"

namespace yishou::ui {

GameObject* UiBuild::Box(std::string_view name, GameObject* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                         std::string_view sprite, glm::vec4 color) {
  GameObject* go = GameObject::Create(std::string(name), parent);
  go->AddComponent<RectTransform>()->Place(anchor, pos, size);
  // Only red is tested: kNoColor's -1 means none, while black (red 0), even at zero alpha, counts
  // as given and gets an image.
  const bool colorGiven = color.r >= 0;
  if (!sprite.empty() || colorGiven) {
    auto* img = go->AddComponent<Image>();
    if (!sprite.empty()) img->sprite = SpriteFactory::Get(sprite);
    img->color = colorGiven ? color : glm::vec4(1);
  }
  return go;
}

GameObject* UiBuild::Cover(std::string_view name, GameObject* parent, glm::vec4 color) {
  GameObject* go = GameObject::Create(std::string(name), parent);
  go->AddComponent<RectTransform>()->Stretch();
  // At zero alpha there is no graphic, so Ui::Raycast finds nothing here and presses reach what
  // lies under.
  if (color.a > 0) go->AddComponent<Image>()->color = color;
  return go;
}

Text* UiBuild::Label(GameObject* parent, std::string_view text, float fontSize, glm::vec4 color, TextAnchor align,
                     std::string_view name, float margin) {
  GameObject* go = GameObject::Create(std::string(name), parent);
  go->AddComponent<RectTransform>()->Stretch(glm::vec4(margin));
  auto* t = go->AddComponent<Text>();
  t->text = std::string(text);
  t->fontSize = fontSize;
  t->alignment = align;
  t->color = color;
  return t;
}

Button* UiBuild::TextButton(std::string_view name, GameObject* parent, glm::vec2 anchor, glm::vec2 pos,
                            glm::vec2 size, std::string_view text, float fontSize, std::string_view sprite,
                            glm::vec4 textColor) {
  GameObject* go = Box(name, parent, anchor, pos, size, sprite);
  auto* b = go->AddComponent<Button>();
  // A picture-only button gets no Text child, so callers cannot count on finding one.
  if (text.empty()) return b;
  Text* label = Label(go, text, fontSize, textColor);
  label->bestFit = true;  // a longer word, or a count written into it later, shrinks instead of spilling out
  // Only this exact name gets the round box. Otherwise a 200 x 70 button leaves its label 200 - 35
  // = 165; at 80 x 70 that would be 45, so the floor of 0.6 * 80 = 48 wins.
  if (sprite == "UI/RoundButton") FitToRound(label, std::min(size.x, size.y));
  // A pill's rounded ends hold no text: the label keeps clear of them.
  else label->rectTransform()->Place({0.5f, 0.5f}, {0, 0}, {std::max(size.x - 0.5f * size.y, 0.6f * size.x), size.y});
  return b;
}

// Replaces the label's stretched rect with a fixed one. Diameter 100 gives 80 x 60, whose half
// diagonal is 50, the radius, so the corners just touch the circle.
void UiBuild::FitToRound(Text* label, float diameter) {
  label->rectTransform()->Place({0.5f, 0.5f}, {0, 0}, RoundLabelBox(diameter));
  label->bestFit = true;
  label->wrap = true;
}

Slider* UiBuild::MakeSlider(std::string_view name, GameObject* parent, glm::vec2 anchor, glm::vec2 pos,
                            glm::vec2 size, float minValue, float maxValue) {
  GameObject* go = Box(name, parent, anchor, pos, size, "UI/BarBack");
  GameObject* fillArea = GameObject::Create("Fill Area", go);
  fillArea->AddComponent<RectTransform>()->Stretch({4, 4, 4, 4});
  GameObject* fill = GameObject::Create("Fill", fillArea);
  auto* fillRt = fill->AddComponent<RectTransform>();
  // Both anchors sit at the left edge and sizeDelta is zero, so the fill starts with no width.
  fillRt->SetAnchors({0, 0}, {0, 1});
  fillRt->sizeDelta = {0, 0};
  auto* fillImg = fill->AddComponent<Image>();
  fillImg->sprite = SpriteFactory::Get("UI/BarFill");
  fillImg->raycastTarget = false;
  GameObject* handle = GameObject::Create("Handle", go);
  auto* handleRt = handle->AddComponent<RectTransform>();
  handleRt->SetAnchors({0, 0.5f}, {0, 0.5f});
  handleRt->sizeDelta = glm::vec2(size.y * 1.6f);
  auto* handleImg = handle->AddComponent<Image>();
  handleImg->sprite = SpriteFactory::Get("UI/Circle");
  handleImg->color = {1, 0.92f, 0.7f, 1};
  // The handle is taller than the bar, but Raycast skips it and the fill: presses count within the
  // bar's own rect.
  handleImg->raycastTarget = false;
  auto* s = go->AddComponent<Slider>();
  s->minValue = minValue;
  s->maxValue = maxValue;
  s->fillRect = Handle<RectTransform>(fillRt);
  s->handleRect = Handle<RectTransform>(handleRt);
  // Set once the range and both rects are wired, without calling listeners.
  s->SetValueWithoutNotify(minValue);
  return s;
}

// The caller shows the popup with root->SetActive(true) and gives okay its listener; okay does not
// hide it here. No FocusScope is added, so ModalState ignores the popup unless it is given one.
UiBuild::Popup UiBuild::ConfirmPopup(std::string_view name, GameObject* parent, std::string_view message,
                                     std::string_view okayName, std::string_view cancelName,
                                     std::string_view okayText, std::string_view cancelText) {
  Popup p;
  p.root = Cover(name, parent, {0, 0, 0, 0.55f});
  GameObject* card = Box("PopupBox", p.root, {0.5f, 0.5f}, {0, 0}, {560, 300}, "UI/Panel");
  Label(Box("Message", card, {0.5f, 1}, {0, -100}, {500, 120}), message, 30);
  p.okay = TextButton(okayName, card, {0.5f, 0}, {-120, 70}, {200, 70}, okayText, 30);
  p.cancel = TextButton(cancelName, card, {0.5f, 0}, {120, 70}, {200, 70}, cancelText, 30);
  // The listener keeps a Handle, not a pointer, so a click after the root is gone does nothing.
  Handle<GameObject> h(p.root);
  p.cancel->onClick.AddListener([h] {
    if (GameObject* g = h.Get()) g->SetActive(false);
  });
  p.root->SetActive(false);
  return p;
}

Toggle* UiBuild::MakeToggle(std::string_view name, GameObject* parent, glm::vec2 anchor, glm::vec2 pos,
                            std::string_view label, float fontSize) {
  GameObject* go = Box(name, parent, anchor, pos, {44, 44}, "UI/BarBack");
  GameObject* check = Box("Checkmark", go, {0.5f, 0.5f}, {0, 0}, {30, 30}, "UI/Circle", {1, 0.8f, 0.3f, 1});
  // Never null: a sprite name makes Box add the Image.
  check->GetComponent<Image>()->raycastTarget = false;
  // A child of the toggle, so a press landing on its text climbs to the toggle through
  // HandlerObject.
  GameObject* text = Box("Label", go, {1, 0.5f}, {90, 0}, {150, 44});
  Label(text, label, fontSize, glm::vec4(1), TextAnchor::MiddleLeft);
  auto* t = go->AddComponent<Toggle>();
  t->graphic = Handle<Graphic>(check->GetComponent<Image>());
  return t;
}

}  // namespace yishou::ui
