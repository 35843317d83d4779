// Small builders for interfaces made in code: a named rectangle with an
// image, a label, a text button, a slider with its fill and handle, and a
// toggle with its check mark. They only create and wire widgets; layout
// stays with the caller (RectTransform::Place / Stretch).
#pragma once
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"

namespace yishou::ui {

struct UiBuild {
  // "No colour given": a box without a sprite then gets no image at all.
  static constexpr glm::vec4 kNoColor{-1};
  // An object with a rect placed at `anchor` + `pos`, of `size`; with an image
  // of `sprite` tinted by `color` (white when none is given), or a plain
  // image of `color` when there is no sprite; neither: an empty rectangle.
  static GameObject* Box(std::string_view name, GameObject* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                         std::string_view sprite = {}, glm::vec4 color = kNoColor);
  // A full-screen (or full-parent) rect; with a tinted image when colour alpha > 0 (dims and blocks what lies under).
  static GameObject* Cover(std::string_view name, GameObject* parent, glm::vec4 color);
  // A text filling its parent (less `margin`), centred unless told.
  static Text* Label(GameObject* parent, std::string_view text, float fontSize, glm::vec4 color = glm::vec4(1),
                     TextAnchor align = TextAnchor::MiddleCenter, std::string_view name = "Text", float margin = 0);
  // The box a label keeps to on a round button of this diameter: a band
  // across the middle that stays inside the circle, room for two short
  // lines. Labels given it wrap and shrink to fit (a translation is often
  // longer than the word the button was drawn for).
  static glm::vec2 RoundLabelBox(float diameter) { return {diameter * 0.8f, diameter * 0.6f}; }
  static void FitToRound(Text* label, float diameter);
  // A button on a "UI/Button" picture with a centred label (a "UI/RoundButton"
  // one keeps its label inside the circle).
  static Button* TextButton(std::string_view name, GameObject* parent, glm::vec2 anchor, glm::vec2 pos,
                            glm::vec2 size, std::string_view text, float fontSize = 28,
                            std::string_view sprite = "UI/Button", glm::vec4 textColor = {0.25f, 0.13f, 0.03f, 1});
  // A horizontal slider: background bar, fill and a round handle.
  static Slider* MakeSlider(std::string_view name, GameObject* parent, glm::vec2 anchor, glm::vec2 pos,
                            glm::vec2 size, float minValue, float maxValue);
  // A hidden modal confirmation: a shade over the parent, a card with a
  // message and two buttons; the cancel button hides it.
  struct Popup {
    GameObject* root = nullptr;
    Button* okay = nullptr;
    Button* cancel = nullptr;
  };
  static Popup ConfirmPopup(std::string_view name, GameObject* parent, std::string_view message,
                            std::string_view okayName, std::string_view cancelName, std::string_view okayText,
                            std::string_view cancelText);
  // A toggle: a box with a check mark and a label to its right.
  static Toggle* MakeToggle(std::string_view name, GameObject* parent, glm::vec2 anchor, glm::vec2 pos,
                            std::string_view label, float fontSize = 26);
};

}  // namespace yishou::ui
