// Emission of images and texts into the overlay draw list.
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/SpriteFactory.h"

namespace yishou::ui {

// Turns widgets into textured rectangles on the draw list, in screen pixels with y down. An image
// takes its rectangle from the RectTransform, crops it and its uv for a partial fill, or draws a
// masked copy for a radial one. A text translates its string, lays it out and draws one quad per
// visible glyph from the font's pages. Masked copy, translated string and layout are cached per
// widget and rebuilt when their inputs change; translator and translation counter are shared by
// the texts.
glm::vec4 Graphic::FinalColor(const DrawContext& ctx) const {
  glm::vec4 c = color * tint;
  c.a *= ctx.alpha;
  return c;
}

// ---------------------------------------------------------------------------
// Image

void Image::SetFillAmount(float v) { fillAmount_ = std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); }

void Image::SetNativeSize() {
  if (!sprite) return;
  RectTransform* rt = rectTransform();
  rt->SetSizeWithCurrentAnchors({sprite->w, sprite->h});
}

namespace {

// Without a sprite or a usable image the uv covers the whole texture, which also avoids dividing
// by zero. Otherwise pixels become fractions: x 32, w 32 in an image 128 wide gives u 0.25 to 0.5.
glm::vec4 SpriteUv(const SpritePtr& s) {
  if (!s || !s->image || s->image->width <= 0 || s->image->height <= 0) return {0, 0, 1, 1};
  const float W = float(s->image->width), H = float(s->image->height);
  return {s->x / W, s->y / H, (s->x + s->w) / W, (s->y + s->h) / H};
}

// Shrinks one side about the centre and never enlarges: a 200x100 rectangle at aspect 1 becomes
// 100x100 with 50 free on the left and right.
Rect FitAspect(Rect r, float aspect) {
  if (aspect <= 0) return r;
  const glm::vec2 size = r.size();
  glm::vec2 fit = size;
  if (size.x / std::max(size.y, 1e-6f) > aspect) fit.x = size.y * aspect;
  else fit.y = size.x / aspect;
  const glm::vec2 c = r.center();
  return {c - fit * 0.5f, c + fit * 0.5f};
}

}  // namespace

void Image::Emit(DrawContext& ctx) {
  const glm::vec4 col = FinalColor(ctx);
  if (col.a <= 0) return;
  Rect r = rectTransform()->ScreenRect();
  if (preserveAspect && sprite && sprite->h > 0) r = FitAspect(r, sprite->w / sprite->h);
  glm::vec4 uv = SpriteUv(sprite);
  ImagePtr img = sprite ? sprite->image : nullptr;
  if (type == Type::Filled) {
    const float f = fillAmount_;
    if (f <= 0) return;
    switch (fillMethod) {
      // Rectangle and uv lose the same share, so the picture is cropped and not squeezed. For a
      // rectangle 0..200 at 0.25, origin 0 keeps 0..50 with u 0..0.25, origin 1 keeps 150..200
      // with u 0.75..1.
      case FillMethod::Horizontal:
        if (fillOrigin == 1) { r.min.x = r.max.x - r.width() * f; uv.x = uv.z - (uv.z - uv.x) * f; }
        else { r.max.x = r.min.x + r.width() * f; uv.z = uv.x + (uv.z - uv.x) * f; }
        break;
      case FillMethod::Vertical:  // screen y runs down: the bottom is max.y
        if (fillOrigin == 1) { r.max.y = r.min.y + r.height() * f; uv.w = uv.y + (uv.w - uv.y) * f; }
        else { r.min.y = r.max.y - r.height() * f; uv.y = uv.w - (uv.w - uv.y) * f; }
        break;
      case FillMethod::Radial360:
        // A full circle needs no mask and falls through to the plain quad below.
        if (f < 1) { EmitRadial(ctx, r, col); return; }
        break;
    }
  }
  ctx.list->AddRect(r.min, r.max, col, std::move(img), uv);
}

// The overlay maps one uv rectangle onto a quad, which cannot texture a pie
// wedge; so the pie is cut out of a copy of the sprite instead, redone only
// when the amount moves by more than a 1/512 step.
void Image::EmitRadial(DrawContext& ctx, Rect r, glm::vec4 col) {
  const float f = fillAmount_;
  // The amount is compared with that of the last redraw, not of the last frame, so slow changes
  // add up until they pass the step (about 0.7 degrees).
  const bool stale = !radialCache_ || radialSprite_ != sprite || radialOrigin_ != fillOrigin ||
                     radialClockwise_ != fillClockwise || std::abs(radialAmount_ - f) > 1.f / 512;
  if (stale) {
    int w = 0, h = 0;
    if (sprite && sprite->image) {
      w = std::max(1, int(sprite->w));
      h = std::max(1, int(sprite->h));
    } else {
      // With no sprite the mask is cut from plain white at about the widget's pixel size, bounded
      // to 8..256 a side.
      w = std::clamp(int(r.width()), 8, 256);
      h = std::clamp(int(r.height()), 8, 256);
    }
    // The buffer is reused while the size holds; the loop below writes every pixel, so it needs no
    // clearing.
    if (!radialCache_ || radialCache_->width != w || radialCache_->height != h) {
      radialCache_ = std::make_shared<yishou::Image>();
      radialCache_->width = w;
      radialCache_->height = h;
      radialCache_->format = PixelFormat::RGBA8;
      radialCache_->pixels.assign(size_t(w) * size_t(h) * 4, 0);
    }
    static constexpr float kOriginDeg[4] = {180, 90, 0, 270};  // bottom, right, top, left; clockwise from top
    const float origin = kOriginDeg[std::clamp(fillOrigin, 0, 3)];
    const float limit = f * 360.f;
    const float cx = w * 0.5f, cy = h * 0.5f;
    const yishou::Image* src = sprite ? sprite->image.get() : nullptr;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const float dx = x + 0.5f - cx, dy = cy - (y + 0.5f);
        // With dx as the first argument the angle runs clockwise from the top: a pixel straight to
        // the right gives 90.
        float phi = std::atan2(dx, dy) * 57.29578f;
        if (phi < 0) phi += 360;
        float a = fillClockwise ? phi - origin : origin - phi;
        // Sweep from the origin to this pixel, in 0..360. fmod keeps the sign, hence the added
        // 720: phi 45 from origin 90 clockwise is -45, which becomes 315.
        a = std::fmod(a + 720.f, 360.f);
        const float radius = std::sqrt(dx * dx + dy * dy);
        // The angle left before the limit, in radians times radius, is an arc length in pixels, so
        // the cut edge is about one pixel soft at any distance from the centre.
        const float cov = std::clamp((limit - a) * 0.0174533f * radius + 0.5f, 0.f, 1.f);
        uint8_t rgba[4] = {255, 255, 255, 255};
        if (src) {
          const int sx = std::clamp(int(sprite->x) + x, 0, src->width - 1);
          const int sy = std::clamp(int(sprite->y) + y, 0, src->height - 1);
          const size_t i = (size_t(sy) * size_t(src->width) + size_t(sx)) * size_t(src->Channels());
          // A one-channel image is read as alpha over white.
          if (src->format == PixelFormat::R8) rgba[3] = src->pixels[i];
          else for (int k = 0; k < 4; ++k) rgba[k] = src->pixels[i + size_t(k)];
        }
        uint8_t* out = &radialCache_->pixels[(size_t(y) * size_t(w) + size_t(x)) * 4];
        out[0] = rgba[0];
        out[1] = rgba[1];
        out[2] = rgba[2];
        out[3] = uint8_t(std::lround(rgba[3] * cov));
      }
    }
    radialCache_->Touch();
    radialAmount_ = f;
    radialSprite_ = sprite;
    radialOrigin_ = fillOrigin;
    radialClockwise_ = fillClockwise;
  }
  ctx.list->AddRect(r.min, r.max, col, radialCache_, {0, 0, 1, 1});
}

// ---------------------------------------------------------------------------
// Text

Font& Text::UsedFont() {
  // The default is stored in the public field, so this text keeps that font from then on.
  if (!font) font = Fonts::Default();
  return *font;
}

void Text::SetTranslator(Translator fn) {
  translator_ = std::move(fn);
  Retranslate();
}

// Texts notice the new counter the next time they are asked for their string; sprites with words
// are redrawn at once.
void Text::Retranslate() {
  ++translation_;
  SpriteFactory::RedrawTexts();
}

const std::string& Text::shownText() {
  if (!translator_) return text;
  // The counter starts at 1 and shownTranslation_ at 0, so the first call with a translator does
  // translate.
  if (shownTranslation_ != translation_ || shownSource_ != text) {
    shown_ = translator_(text);
    shownSource_ = text;
    shownTranslation_ = translation_;
  }
  return shown_;
}

namespace {
// How much a text's own parents scale it on screen (a panel shrunk to fit
// the screen, a pop-in): the text is laid out as it would be unscaled and
// drawn scaled, so it wraps the same at any size and no glyph is made at a
// size for every frame of a tween.
glm::vec2 ParentScale(const RectTransform& rt) {
  // The object's own localScale is included. abs drops mirroring, and a scale near zero counts as
  // 1 because Layout divides by it.
  const glm::vec2 s = glm::abs(rt.LocalToCanvas().scale);
  return {s.x > 1e-4f ? s.x : 1.f, s.y > 1e-4f ? s.y : 1.f};
}
}  // namespace

const TextLayoutResult& Text::Layout() {
  RectTransform* rt = rectTransform();
  const Canvas* c = rt->canvas();
  const float scale = c ? c->scaleFactor() : 1.f;
  const Rect screen = rt->ScreenRect();
  // A box 200 pixels wide on screen under scale 0.5 is laid out as 400; Emit multiplies the quads
  // by 0.5 again.
  const Rect r{screen.min, screen.min + screen.size() / ParentScale(*rt)};
  // A translation is often longer than the text the box was sized for: it shrinks to fit rather than spill.
  const std::string& shown = shownText();
  const bool fit = bestFit || (shown != text && r.size().x > 0 && r.size().y > 0);
  // Whatever shapes the layout must be in this key. Colour belongs here because it is baked into
  // the quads; tint does not, so a button changing state costs no new layout. Sizes are rounded to
  // whole pixels: 24 at scale 1.1 is 26.
  Key k{shown, std::max(1.f, std::round(fontSize * scale)), r.size(), color, int(alignment), richText, wrap,
        fit, lineSpacing, std::max(1.f, std::round(minSize * scale)), &UsedFont(),
        UsedFont().atlas().generation()};
  if (hasLayout_ && k == key_) return layout_;
  TextLayoutSettings s;
  s.fontSize = k.px;
  s.box = k.box;
  s.wrap = wrap;
  // TextAnchor counts row by row, three to a row: MiddleRight is 5, so column 2 and row 1.
  // Reordering the enum breaks this.
  s.hAlign = HAlign(int(alignment) % 3);
  s.vAlign = VAlign(int(alignment) / 3);
  s.lineSpacing = lineSpacing;
  s.bestFit = k.best;
  s.minSize = k.minSize;
  layout_ = LayoutText(UsedFont(), ParseRichText(k.text, color, richText), s);
  key_ = std::move(k);
  hasLayout_ = true;
  return layout_;
}

// Lays out anew on each call, in pixels, then divides by the canvas scale.
glm::vec2 Text::preferredSize() {
  RectTransform* rt = rectTransform();
  const Canvas* c = rt->canvas();
  const float scale = c ? c->scaleFactor() : 1.f;
  TextLayoutSettings s;
  s.fontSize = std::max(1.f, std::round(fontSize * scale));
  s.wrap = false;
  s.lineSpacing = lineSpacing;
  return LayoutText(UsedFont(), ParseRichText(shownText(), color, richText), s).size / scale;
}

void Text::Emit(DrawContext& ctx) {
  if (text.empty()) return;
  const TextLayoutResult& lay = Layout();
  const glm::vec2 origin = rectTransform()->ScreenRect().min;
  const glm::vec2 k = ParentScale(*rectTransform());
  Font& f = UsedFont();
  // FinalColor would apply `color` a second time, as the quads already carry it; so just tint and
  // group alpha are multiplied in.
  glm::vec4 mul = tint;
  mul.a *= ctx.alpha;
  for (const GlyphQuad& q : lay.quads) {
    const glm::vec4 col = q.color * mul;
    if (col.a <= 0) continue;
    ctx.list->AddRect(origin + q.min * k, origin + q.max * k, col, f.Page(q.page), q.uv);
  }
}

}  // namespace yishou::ui
