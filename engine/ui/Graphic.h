// Drawn widgets: Image (colour, sprite, simple or filled) and Text (rich
// text through the glyph atlas). Both are raycast targets when
// `raycastTarget` is set (Image by default; Text labels not, so a label
// never blocks the button under it).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/Draw2D.h"
#include "engine/render/Image.h"
#include "engine/text/Font.h"
#include "engine/text/TextLayout.h"
#include "engine/ui/RectTransform.h"

namespace yishou::ui {

// What a graphic needs to emit its quads this frame.
struct DrawContext {
  DrawList2D* list = nullptr;
  float alpha = 1;  // canvas group alpha
};

class Graphic : public Component {
 public:
  glm::vec4 color{1};
  bool raycastTarget = true;
  // Multiplied into the colour by a Selectable's state (normal, pressed, disabled).
  glm::vec4 tint{1};

  RectTransform* rectTransform() { return Rt(gameObject()); }
  void Awake() override { Rt(gameObject()); }
  virtual void Emit(DrawContext& ctx) = 0;
  glm::vec4 FinalColor(const DrawContext& ctx) const;
};

class Image : public Graphic {
 public:
  enum class Type { Simple, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial360 };
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial360: 0 bottom, 1 right, 2 top, 3 left.
  int fillOrigin = 0;
  bool fillClockwise = true;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  bool preserveAspect = false;
  SpritePtr sprite;

  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float v);  // clamped to 0..1; NaN counts as 0
  void SetNativeSize();         // size of the sprite in canvas units

  void Emit(DrawContext& ctx) override;

 private:
  void EmitRadial(DrawContext& ctx, Rect r, glm::vec4 col);
  float fillAmount_ = 1;
  // Radial fills are masked on the CPU into a private copy of the sprite.
  ImagePtr radialCache_;
  float radialAmount_ = -1;
  SpritePtr radialSprite_;
  int radialOrigin_ = -1;
  bool radialClockwise_ = true;
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }
  std::string text;
  float fontSize = 24;  // canvas units
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = true;
  bool wrap = true;        // false: overflow horizontally
  float lineSpacing = 1;
  bool bestFit = false;
  float minSize = 10;
  std::shared_ptr<Font> font;  // null: Fonts::Default()

  // What is drawn: `text` passed through the translator, when one is set.
  // Panels keep writing their own language; the game sets the translator and
  // calls Retranslate after a language switch, so every label follows at once.
  // A translated text shrinks to its box (as bestFit) when it is too long.
  using Translator = std::function<std::string(const std::string&)>;
  static void SetTranslator(Translator fn);
  static void Retranslate();  // the translator's answers changed: ask again (pictures with words too)
  static std::string Translated(const std::string& s) { return translator_ ? translator_(s) : s; }
  const std::string& shownText();

  // The layout at the current canvas scale (pixels, origin at the rect's top-left).
  const TextLayoutResult& Layout();
  glm::vec2 preferredSize();  // canvas units, no wrapping limit
  void Emit(DrawContext& ctx) override;

 private:
  Font& UsedFont();
  struct Key {
    std::string text;
    float px = 0;
    glm::vec2 box{0};
    glm::vec4 color{0};
    int align = 0;
    bool rich = false, wrap = false, best = false;
    float spacing = 0, minSize = 0;
    const Font* font = nullptr;
    uint64_t atlasGeneration = 0;  // a reused atlas page moves glyphs: lay out again
    bool operator==(const Key&) const = default;
  };
  Key key_;
  bool hasLayout_ = false;
  static inline Translator translator_;
  static inline uint64_t translation_ = 1;  // bumped by SetTranslator and Retranslate
  std::string shownSource_, shown_;
  uint64_t shownTranslation_ = 0;
  TextLayoutResult layout_;
};

}  // namespace yishou::ui
