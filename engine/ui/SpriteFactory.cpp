// Signed-distance drawing: each shape gives a distance in pixels (negative
// inside), coverage is 0.5 - distance clamped to 0..1, so every edge is
// anti-aliased at any size without supersampling.
#include "engine/ui/SpriteFactory.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/assets/Content.h"
#include "engine/assets/JsonLimits.h"
#include "engine/core/Log.h"
#include "engine/text/Font.h"
#include "engine/text/RichText.h"
#include "engine/text/TextLayout.h"
#include "engine/text/Utf8.h"
#include "engine/ui/Graphic.h"

namespace yishou::ui {

using json = nlohmann::json;

namespace {

// Draws named sprites from JSON recipes and hands them out through a cache. Loading stores each
// recipe with the name of its source; Get looks in the cache, then asks the registered sources,
// then draws the recipe, and falls back to a white sprite. Drawing blends layers in order onto a
// premultiplied float canvas, taking coverage from distance functions or font glyphs, and converts
// the result to 8-bit pixels. Everything hangs on one shared state, reached through F(). Bad
// fields are logged and counted, and drawing goes on with defaults.
struct Recipe {
  json data;
  std::string source;
};

// Makes sprites for names that begin with `prefix`. Both functions receive the rest of the name,
// without the prefix.
struct Source {
  std::string prefix;
  SpriteFactory::SourceMake make;
  SpriteFactory::SourceKnows knows;
};

// The maps use std::less<> so a string_view can be looked up without building a string. Recipes
// stay after drawing, because RedrawTexts draws from them again.
struct FactoryState {
  std::map<std::string, Recipe, std::less<>> recipes;
  std::vector<Source> sources;
  std::map<std::string, SpritePtr, std::less<>> cache;
  bool defaultLoaded = false;
  int problems = 0;
};
// Built on first use, so it is ready for callers that run during static initialisation.
FactoryState& F() {
  static FactoryState s;
  return s;
}

// Reports one bad field; drawing goes on with a default.
struct Ctx {
  std::string where;  // "file: sprite 'X' layer 2"
  std::string sprite;  // the recipe's name
  void Bad(const std::string& field, const std::string& why) const {
    ++F().problems;
    Log::Warn("SpriteFactory: {}: field \"{}\" {}", where, field, why);
  }
  // A missing key gives the default silently; a key with a wrong value gives it too, but is
  // reported. The readers below follow the same rule.
  float Num(const json& j, const char* key, float def) const {
    if (!j.contains(key)) return def;
    const auto f = JsonFiniteFloat(j[key]);
    if (!f) { Bad(key, "must be a finite number"); return def; }
    return *f;
  }
  // json::value throws on a field of another type; these report it and draw on.
  std::string Word(const json& j, const char* key, const std::string& def) const {
    if (!j.contains(key)) return def;
    if (!j[key].is_string()) { Bad(key, "must be a text"); return def; }
    return j[key].get<std::string>();
  }
  bool Flag(const json& j, const char* key, bool def) const {
    if (!j.contains(key)) return def;
    if (!j[key].is_boolean()) { Bad(key, "must be true or false"); return def; }
    return j[key].get<bool>();
  }
  glm::vec4 Color(const json& j, const char* key, glm::vec4 def) const {
    if (!j.contains(key)) return def;
    glm::vec4 c;
    if (j[key].is_string() && ParseHexColor(j[key].get<std::string>(), c)) return c;
    Bad(key, "must be a colour \"#rrggbb\" or \"#rrggbbaa\"");
    return def;
  }
  glm::vec2 Vec2(const json& j, const char* key, glm::vec2 def) const {
    if (!j.contains(key)) return def;
    const json& v = j[key];
    // Both elements are checked before get is called, since get throws on a wrong type.
    if (v.is_array() && v.size() == 2 && JsonFiniteFloat(v[0]) && JsonFiniteFloat(v[1]))
      return {v[0].get<float>(), v[1].get<float>()};
    Bad(key, "must be [x, y] numbers");
    return def;
  }
  glm::vec4 Vec4(const json& j, const char* key, glm::vec4 def) const {
    if (!j.contains(key)) return def;
    const json& v = j[key];
    if (v.is_array() && v.size() == 4 && std::all_of(v.begin(), v.end(), [](const json& e) { return JsonFiniteFloat(e).has_value(); }))
      return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
    Bad(key, "must be [x, y, w, h] numbers");
    return def;
  }
};

// --- distance functions (pixels; p and centres in pixels) ---
float SdRoundRect(glm::vec2 p, glm::vec2 c, glm::vec2 half, float r) {
  // Limiting the radius to the shorter half side turns an oversized one into a pill instead of a
  // broken outline.
  r = std::min({r, half.x, half.y});
  // With half sides of 10 and radius 4, the centre has q = (-6, -6), so 0 - 6 - 4 = -10, the
  // distance to the nearest side. Three pixels right of the right edge q.x is 7, and 7 - 4 = 3.
  const glm::vec2 q = glm::abs(p - c) - half + glm::vec2(r);
  return glm::length(glm::max(q, glm::vec2(0))) + std::min(std::max(q.x, q.y), 0.f) - r;
}
float SdEllipse(glm::vec2 p, glm::vec2 c, glm::vec2 rad) {
  // Keeps the division below defined when the box has collapsed to nothing.
  rad = glm::max(rad, glm::vec2(0.5f));
  const glm::vec2 d = (p - c) / rad;
  const float k = glm::length(d);
  // First-order distance: exact on circles, close enough on ellipses for anti-aliasing.
  const glm::vec2 grad = d / (rad + glm::vec2(1e-6f));
  // k is 1 on the rim, and dividing by the gradient turns it into pixels. For a circle of radius
  // 10 and a point 12 away, k is 1.2 and g 0.12, so 0.2 * 1.2 / 0.12 = 2. At the centre the
  // gradient vanishes, and the shorter radius stands in.
  const float g = glm::length(grad);
  return g > 1e-6f ? (k - 1) * k / g : -std::min(rad.x, rad.y);
}
float SdEgg(glm::vec2 p, glm::vec2 c, glm::vec2 rad) {
  // Narrower at the top: the horizontal radius grows from 78% at the top to 100% at the bottom.
  const float ny = std::clamp((p.y - c.y) / std::max(rad.y, 1.f), -1.f, 1.f);
  const float shift = rad.y * 0.08f;  // widest part slightly below the middle
  return SdEllipse(p, c + glm::vec2(0, shift), {rad.x * (0.89f + 0.11f * ny), rad.y});
}

struct Canvas32 {
  int w, h;
  std::vector<glm::vec4> px;  // premultiplied
  // Blends one colour over the pixel. x and y are not checked here, so callers must stay inside
  // the canvas.
  void Over(int x, int y, glm::vec4 c, float cov) {
    const float a = c.a * cov;
    if (a <= 0) return;
    glm::vec4& d = px[size_t(y) * size_t(w) + size_t(x)];
    // Half-covered white over opaque black gives colour 0.5 and alpha 0.5 + 1 * 0.5 = 1.
    // Premultiplied storage is what lets colour and alpha share this one formula.
    d = glm::vec4(glm::vec3(c) * a, a) + d * (1 - a);
  }
};

struct Paint {
  glm::vec4 from{1}, to{1};
  int kind = 0;  // 0 flat, 1 vertical, 2 horizontal, 3 radial
  // uv spans the whole picture, not the shape's box, so a small shape shows just its part of the
  // gradient.
  glm::vec4 At(glm::vec2 uv) const {
    float t = 0;
    if (kind == 1) t = uv.y;
    if (kind == 2) t = uv.x;
    // Reaches 1 at the middle of each side; the corners lie further out and stay at `to`.
    if (kind == 3) t = std::min(1.f, glm::length(uv - glm::vec2(0.5f)) * 2.f);
    return glm::mix(from, to, std::clamp(t, 0.f, 1.f));
  }
};

Paint ReadPaint(const Ctx& ctx, const json& layer) {
  Paint p;
  // A flat fill is a gradient between equal colours. It also serves as the default for `from` and
  // `to` when a gradient names just one of them.
  p.from = p.to = ctx.Color(layer, "fill", glm::vec4(1));
  if (layer.contains("gradient")) {
    const json& g = layer["gradient"];
    if (!g.is_object()) { ctx.Bad("gradient", "must be an object {from, to, dir}"); return p; }
    p.from = ctx.Color(g, "from", p.from);
    p.to = ctx.Color(g, "to", p.to);
    const std::string dir = ctx.Word(g, "dir", "vertical");
    // An unknown direction is drawn as vertical and reported on the next line.
    p.kind = dir == "vertical" ? 1 : dir == "horizontal" ? 2 : dir == "radial" ? 3 : 1;
    if (dir != "vertical" && dir != "horizontal" && dir != "radial") ctx.Bad("gradient.dir", "must be vertical, horizontal or radial");
  }
  return p;
}

// Distance to the layer's shape at pixel p; the shape's box is `box` (pixels).
using Sdf = std::function<float(glm::vec2)>;

// Declared ahead because the two functions call each other: a silhouette's parts are shapes, which
// may be silhouettes again.
Sdf PartSdf(const Ctx& ctx, const json& part, glm::vec2 size);

// Builds the distance function once per layer. The lambdas capture by value, as they are called
// after this function has returned.
Sdf ShapeSdf(const Ctx& ctx, const json& layer, glm::vec2 size, std::string_view shape) {
  const glm::vec4 rf = ctx.Vec4(layer, "rect", {0, 0, 1, 1});
  const float inset = ctx.Num(layer, "inset", 0);
  // `rect` is in fractions of the picture, `inset` in pixels: [0.25, 0, 0.5, 1] with inset 4 in a
  // picture 128 wide covers x 36 to 92.
  const glm::vec2 bmin = glm::vec2(rf.x, rf.y) * size + glm::vec2(inset);
  const glm::vec2 bmax = glm::vec2(rf.x + rf.z, rf.y + rf.w) * size - glm::vec2(inset);
  // An inset larger than the box would turn the half size negative, so it stops at zero.
  const glm::vec2 c = (bmin + bmax) * 0.5f, half = glm::max((bmax - bmin) * 0.5f, glm::vec2(0));
  if (shape == "roundRect") {
    float r = ctx.Num(layer, "radius", 0);
    // A share of the shorter side, taking precedence over `radius`: 0.5 rounds the ends fully.
    if (layer.contains("radiusFrac")) r = ctx.Num(layer, "radiusFrac", 0) * std::min(half.x, half.y) * 2;
    return [=](glm::vec2 p) { return SdRoundRect(p, c, half, r); };
  }
  if (shape == "circle") {
    const float r = std::min(half.x, half.y);
    return [=](glm::vec2 p) { return glm::length(p - c) - r; };
  }
  if (shape == "ellipse") return [=](glm::vec2 p) { return SdEllipse(p, c, half); };
  if (shape == "egg") return [=](glm::vec2 p) { return SdEgg(p, c, half); };
  if (shape == "ring") {
    const float r = std::min(half.x, half.y);
    const float t = std::max(0.5f, ctx.Num(layer, "thickness", r * 0.2f));
    // Distance to the middle line of the band less half its thickness, so the outer edge stays at
    // r: with r 50 and t 10 both 50 and 40 give 0.
    return [=](glm::vec2 p) { return std::abs(glm::length(p - c) - (r - t * 0.5f)) - t * 0.5f; };
  }
  if (shape == "silhouette" || shape == "spots") {
    std::vector<Sdf> parts;
    if (shape == "silhouette") {
      // Parts are measured against the whole picture, not against the silhouette's own `rect`.
      if (!layer.contains("parts") || !layer["parts"].is_array()) ctx.Bad("parts", "must be an array of shapes");
      else for (const json& part : layer["parts"]) parts.push_back(PartSdf(ctx, part, size));
    } else {
      // Seeded spots inside the box: the same recipe always draws the same picture.
      const int count = int(ctx.Num(layer, "count", 6));
      // For spots this is a pair, the smallest and largest radius as shares of the picture's
      // shorter side.
      const glm::vec2 rr = ctx.Vec2(layer, "radiusFrac", {0.05f, 0.1f});
      uint32_t seed = uint32_t(ctx.Num(layer, "seed", 1)) * 2654435761u + 1;
      auto rnd = [&] {  // a hashed counter: neighbouring seeds still scatter
        uint32_t z = (seed += 0x9E3779B9u);
        z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
        z = (z ^ (z >> 13)) * 0xC2B2AE35u;
        // The top 24 bits fit a float exactly, so the result stays below 1.
        return float((z ^ (z >> 16)) >> 8) / float(1 << 24);
      };
      // At most 64 spots, since each one is evaluated for every pixel. A spot takes three random
      // numbers in a fixed order; changing that changes the pictures of existing recipes.
      for (int i = 0; i < std::clamp(count, 0, 64); ++i) {
        // The square root spreads the spots evenly over the area; without it they would crowd the
        // centre. 0.85 keeps their centres away from the rim.
        const float a = rnd() * 6.2831853f, d = std::sqrt(rnd()) * 0.85f;
        const glm::vec2 sc = c + glm::vec2(std::cos(a), std::sin(a)) * half * d;
        const float sr = (rr.x + (rr.y - rr.x) * rnd()) * std::min(size.x, size.y);
        parts.push_back([=](glm::vec2 p) { return glm::length(p - sc) - sr; });
      }
    }
    // The nearest part decides, which joins overlapping parts into one outline without seams. With
    // no parts the distance stays huge and nothing is drawn.
    return [parts](glm::vec2 p) {
      float d = 1e9f;
      for (const Sdf& s : parts) d = std::min(d, s(p));
      return d;
    };
  }
  ctx.Bad("shape", "\"" + std::string(shape) + "\" is not one of roundRect, circle, ring, ellipse, egg, spots, silhouette, text");
  // A huge distance means zero coverage, so a bad shape is invisible and the other layers still
  // draw.
  return [](glm::vec2) { return 1e9f; };
}

Sdf PartSdf(const Ctx& ctx, const json& part, glm::vec2 size) {
  if (!part.is_object() || !part.contains("shape") || !part["shape"].is_string()) {
    ctx.Bad("parts[].shape", "must name a shape");
    return [](glm::vec2) { return 1e9f; };
  }
  return ShapeSdf(ctx, part, size, part["shape"].get<std::string>());
}

void DrawText(const Ctx& ctx, Canvas32& cv, const json& layer, const Paint& paint) {
  if (!layer.contains("text") || !layer["text"].is_string()) { ctx.Bad("text", "must be a string"); return; }
  // Words go through the interface's translator. A single character is the
  // emblem of what the sprite shows ("BigIcon/爪蛙"): it becomes the initial
  // of that subject's translated name, or its own translation when it has no subject.
  std::string text = layer["text"].get<std::string>();
  // Counts characters, not bytes: one Chinese character takes three bytes in UTF-8 but is still a
  // single emblem.
  if (DecodeUtf8(text).size() > 1) {
    text = ui::Text::Translated(text);
  } else {
    const size_t slash = ctx.sprite.rfind('/');
    const std::string subject = slash == std::string::npos ? "" : ctx.sprite.substr(slash + 1);
    const std::string named = subject.empty() ? subject : ui::Text::Translated(subject);
    // A subject translated as "moss" gives "M". The test against 0x80 admits ASCII alone, because
    // taking the first byte of a longer UTF-8 character would cut it apart. An unchanged name
    // falls to the branch below.
    if (named != subject && !named.empty() && static_cast<unsigned char>(named[0]) < 0x80)
      text = std::string(1, char(std::toupper(static_cast<unsigned char>(named[0]))));
    else
      text = ui::Text::Translated(text);
  }
  const float sizeFrac = ctx.Num(layer, "sizeFrac", 0.5f);
  std::shared_ptr<Font> font = Fonts::Default();
  TextLayoutSettings s;
  // 0.5 in a 128x96 picture asks for 48 pixels; very small pictures still get 4.
  s.fontSize = std::max(4.f, sizeFrac * float(std::min(cv.w, cv.h)));
  s.box = {float(cv.w), float(cv.h)};
  s.hAlign = HAlign::Center;
  s.vAlign = VAlign::Middle;
  s.wrap = false;
  s.bestFit = true;  // a longer translation shrinks to the picture instead of spilling out
  s.box.x *= ctx.Num(layer, "widthFrac", 0.92f);  // a round picture keeps its words off the rim
  // A picture 100 wide at 0.92 has a box of 92 and starts at 4.
  const int left = int(std::lround((float(cv.w) - s.box.x) / 2));  // the narrower box stays centred
  // Laid out in white with rich text off, since the colour comes from the layer's paint and the
  // quads supply just positions and page coordinates.
  const TextLayoutResult lay = LayoutText(*font, ParseRichText(text, glm::vec4(1), false), s);
  for (const GlyphQuad& q : lay.quads) {
    const yishou::Image& page = *font->Page(q.page);
    // Turns uv back into page pixels: 0.25 on a page 512 wide is column 128. The glyph is then
    // copied one page pixel to one picture pixel, without scaling.
    const int gx = int(std::lround(q.uv.x * page.width)), gy = int(std::lround(q.uv.y * page.height));
    const int gw = int(std::lround(q.max.x - q.min.x)), gh = int(std::lround(q.max.y - q.min.y));
    for (int y = 0; y < gh; ++y)
      for (int x = 0; x < gw; ++x) {
        const int dx = left + int(q.min.x) + x, dy = int(q.min.y) + y;
        // Over does not check bounds, so glyph parts hanging over the picture's edge are dropped
        // here.
        if (dx < 0 || dy < 0 || dx >= cv.w || dy >= cv.h) continue;
        const float cov = page.pixels[size_t(gy + y) * size_t(page.width) + size_t(gx + x)] / 255.f;
        cv.Over(dx, dy, paint.At({(dx + 0.5f) / cv.w, (dy + 0.5f) / cv.h}), cov);
      }
  }
}

// A malformed layer is reported and skipped, and the layers around it still draw.
void DrawLayer(const Ctx& ctx, Canvas32& cv, const json& layer) {
  if (!layer.is_object()) { ctx.Bad("layers[]", "must be an object"); return; }
  if (!layer.contains("shape") || !layer["shape"].is_string()) { ctx.Bad("shape", "is missing"); return; }
  const std::string shape = layer["shape"].get<std::string>();
  const Paint paint = ReadPaint(ctx, layer);
  // Text takes its coverage from the font page and has no distance function, so clipping, stroke
  // and `filled` below do not apply to it.
  if (shape == "text") { DrawText(ctx, cv, layer, paint); return; }
  Sdf sdf = ShapeSdf(ctx, layer, {float(cv.w), float(cv.h)}, shape);
  if (ctx.Flag(layer, "clipToCircle", false)) {  // e.g. a silhouette inside a portrait disk
    const glm::vec2 c(cv.w * 0.5f, cv.h * 0.5f);
    const float r = std::min(c.x, c.y);
    // The larger of two distances is the intersection of the shapes. The old function is copied
    // into the lambda, so assigning to sdf does not make it call itself.
    sdf = [inner = sdf, c, r](glm::vec2 p) { return std::max(inner(p), glm::length(p - c) - r); };
  }
  float strokeW = 0;
  glm::vec4 strokeC(0);
  if (layer.contains("stroke")) {
    const json& st = layer["stroke"];
    if (!st.is_object()) ctx.Bad("stroke", "must be an object {width, color}");
    else { strokeW = ctx.Num(st, "width", 2); strokeC = ctx.Color(st, "color", glm::vec4(0, 0, 0, 1)); }
  }
  // False together with a stroke leaves just the outline.
  const bool filled = ctx.Flag(layer, "filled", true);
  for (int y = 0; y < cv.h; ++y)
    for (int x = 0; x < cv.w; ++x) {
      // Distances are taken at pixel centres. A centre on the outline has distance 0 and coverage
      // 0.5; half a pixel further in it is fully covered.
      const glm::vec2 p(x + 0.5f, y + 0.5f);
      const float d = sdf(p);
      if (filled) cv.Over(x, y, paint.At(p / glm::vec2(cv.w, cv.h)), std::clamp(0.5f - d, 0.f, 1.f));
      if (strokeW > 0) {
        // The band lies between the outline and strokeW inside it, so a stroke does not enlarge
        // the shape. For width 4, d = -2 gives -2 (full), d = 0 gives 0 (half) and d = 1 gives 1
        // (none).
        const float band = std::abs(d + strokeW * 0.5f) - strokeW * 0.5f;  // inside edge band
        cv.Over(x, y, strokeC, std::clamp(0.5f - band, 0.f, 1.f));
      }
    }
}

// Returns a sprite for broken recipes too: without usable layers the picture is fully transparent.
SpritePtr DrawRecipe(const std::string& name, const Recipe& r) {
  Ctx ctx{r.source + ": sprite \"" + name + "\"", name};
  glm::vec2 size = ctx.Vec2(r.data, "size", {64, 64});
  // Bounds the memory a recipe can ask for and rules out an empty canvas. Fractions are cut off
  // below.
  size = glm::clamp(size, glm::vec2(1), glm::vec2(1024));
  Canvas32 cv{int(size.x), int(size.y), {}};
  cv.px.assign(size_t(cv.w) * size_t(cv.h), glm::vec4(0));
  if (!r.data.contains("layers") || !r.data["layers"].is_array()) ctx.Bad("layers", "must be an array");
  else {
    int i = 0;
    for (const json& layer : r.data["layers"]) {
      // Each layer gets its own context, so a warning names the layer by its index.
      Ctx lc{ctx.where + " layer " + std::to_string(i++), name};
      DrawLayer(lc, cv, layer);
    }
  }
  auto img = std::make_shared<yishou::Image>();
  img->width = cv.w;
  img->height = cv.h;
  img->format = PixelFormat::RGBA8;
  img->pixels.resize(size_t(cv.w) * size_t(cv.h) * 4);
  for (size_t i = 0; i < cv.px.size(); ++i) {
    const glm::vec4 c = cv.px[i];
    // A fully transparent pixel has no colour to recover, and dividing by its alpha would give
    // NaN.
    const glm::vec3 rgb = c.a > 0 ? glm::vec3(c) / c.a : glm::vec3(0);  // un-premultiply for the renderer
    img->pixels[i * 4 + 0] = uint8_t(std::lround(std::clamp(rgb.r, 0.f, 1.f) * 255));
    img->pixels[i * 4 + 1] = uint8_t(std::lround(std::clamp(rgb.g, 0.f, 1.f) * 255));
    img->pixels[i * 4 + 2] = uint8_t(std::lround(std::clamp(rgb.b, 0.f, 1.f) * 255));
    img->pixels[i * 4 + 3] = uint8_t(std::lround(std::clamp(c.a, 0.f, 1.f) * 255));
  }
  auto s = std::make_shared<Sprite>();
  s->image = img;
  s->w = float(cv.w);
  s->h = float(cv.h);
  return s;
}

// One instance shared by the names that found no recipe, so it must not be drawn into. 4x4 pixels
// of four bytes make the 64.
SpritePtr WhiteSprite() {
  static SpritePtr white = [] {
    auto img = std::make_shared<yishou::Image>();
    img->width = img->height = 4;
    img->pixels.assign(64, 255);
    auto s = std::make_shared<Sprite>();
    s->image = img;
    s->w = s->h = 4;
    return s;
  }();
  return white;
}

}  // namespace

bool SpriteFactory::LoadRecipesFromText(std::string_view text, std::string_view sourceName, std::string* error) {
  std::string problem;
  json doc = ParseJsonLimited(std::string(text), &problem);
  const std::string src(sourceName);
  // The structure is checked just when parsing succeeded, so a parse error is not overwritten by
  // this message.
  if (problem.empty() && (!doc.is_object() || !doc.contains("sprites") || !doc["sprites"].is_array()))
    problem = "field \"sprites\" must be an array of recipes";
  // A broken document is refused as a whole, while a broken entry below costs just itself and the
  // result is still true. `error` is written on failure alone.
  if (!problem.empty()) {
    ++F().problems;
    Log::Error("SpriteFactory: {}: {}", src, problem);
    if (error) *error = problem;
    return false;
  }
  int i = 0;
  for (const json& r : doc["sprites"]) {
    if (!r.is_object() || !r.contains("name") || !r["name"].is_string()) {
      ++F().problems;
      Log::Warn("SpriteFactory: {}: sprites[{}]: field \"name\" must be a string; entry skipped", src, i++);
      continue;
    }
    const std::string name = r["name"].get<std::string>();
    // A later recipe of the same name replaces the earlier one.
    F().recipes[name] = Recipe{r, src};
    F().cache.erase(name);
    ++i;
  }
  return true;
}

bool SpriteFactory::LoadRecipes(const std::string& path, std::string* error) {
  std::string text, problem;
  if (!ReadFileLimited(path, JsonLimits{}.maxBytes, &text, &problem)) {
    ++F().problems;
    Log::Error("SpriteFactory: {}: {}", path, problem);
    if (error) *error = problem;
    return false;
  }
  return LoadRecipesFromText(text, path, error);
}

void SpriteFactory::LoadDefault() {
  if (F().defaultLoaded) return;
  // Set before loading, so a missing or broken file is tried once and not on every Get.
  F().defaultLoaded = true;
  LoadRecipes((Content::Dir() / "ui" / "sprites.json").string());
}

SpritePtr SpriteFactory::Get(std::string_view name) {
  LoadDefault();
  auto& f = F();
  if (auto it = f.cache.find(name); it != f.cache.end()) return it->second;
  // Sources come before recipes, and the earliest registered match wins. A null result passes the
  // name on to the next source and finally to the recipes. `make` and `knows` must not call
  // AddSource, as it changes the vector being walked.
  for (const Source& src : f.sources)
    if (name.starts_with(src.prefix) && src.knows(name.substr(src.prefix.size())))
      if (SpritePtr s = src.make(name.substr(src.prefix.size()))) return F().cache[std::string(name)] = s;
  auto rit = f.recipes.find(name);
  if (rit == f.recipes.end()) {
    ++f.problems;
    Log::Warn("SpriteFactory: no recipe named \"{}\" (content/ui/sprites.json); using a white sprite", name);
    // Caching the white sprite also limits the warning to one per name until the entry is dropped.
    return f.cache[std::string(name)] = WhiteSprite();
  }
  SpritePtr s = DrawRecipe(rit->first, rit->second);
  f.cache[std::string(name)] = s;
  return s;
}

void SpriteFactory::RedrawTexts() {
  auto& f = F();
  for (auto& [name, sprite] : f.cache) {
    auto rit = f.recipes.find(name);
    // A cheap test on the recipe's serialised form: it finds text layers at any depth, and a
    // chance match costs just a needless redraw. Entries without a recipe, such as white ones, are
    // passed over.
    if (rit == f.recipes.end() || rit->second.data.dump().find("\"text\"") == std::string::npos) continue;
    *sprite = *DrawRecipe(rit->first, rit->second);  // in place: every Image holding it follows
  }
}

// Answers without drawing. For sources it relies on `knows`, so Get can still end at another
// source or recipe when `make` returns null.
bool SpriteFactory::Has(std::string_view name) {
  LoadDefault();
  for (const Source& src : F().sources)
    if (name.starts_with(src.prefix) && src.knows(name.substr(src.prefix.size()))) return true;
  return F().recipes.count(name) > 0;
}

// Registering a prefix again replaces the old source, and passing an empty function just removes
// it. The new one goes to the end, behind overlapping prefixes registered earlier.
void SpriteFactory::AddSource(const std::string& prefix, SourceMake make, SourceKnows knows) {
  auto& sources = F().sources;
  std::erase_if(sources, [&](const Source& s) { return s.prefix == prefix; });
  if (make && knows) sources.push_back({prefix, std::move(make), std::move(knows)});
  // Cached sprites under the prefix may come from the old source or from a recipe, so they are
  // resolved again on the next Get.
  Forget(prefix);
}

// Drops cache entries, not sprites: an Image holding one keeps showing it. An empty prefix clears
// the whole cache.
void SpriteFactory::Forget(std::string_view prefix) {
  std::erase_if(F().cache, [&](const auto& entry) { return std::string_view(entry.first).starts_with(prefix); });
}

// Recipe names in sorted order, as the map keeps them; names that sources can make are not listed.
std::vector<std::string> SpriteFactory::Names() {
  LoadDefault();
  std::vector<std::string> out;
  for (auto& [k, v] : F().recipes) out.push_back(k);
  return out;
}

void SpriteFactory::Clear() {
  // Drops the registered sources and the problem count as well. It resets defaultLoaded too, so
  // the flag has to be set after this line.
  F() = FactoryState{};
  F().defaultLoaded = true;  // tests load what they need; no surprise reload of the content file
}
int SpriteFactory::problems() { return F().problems; }

}  // namespace yishou::ui
