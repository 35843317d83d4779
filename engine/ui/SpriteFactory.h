// Procedural sprites: pictures drawn from recipes in content/ui/*.json
// (no image files). A recipe is a size and a list of layers composited in
// order; each layer is a shape (roundRect, circle, ring, ellipse, egg,
// spots, silhouette, text) filled with a colour or a gradient and
// optionally stroked ("clipToCircle": true keeps a layer inside the
// sprite's inscribed disk). Coordinates in recipes are fractions of the sprite
// (0..1, y down); radii and widths are pixels unless named "...Frac".
// Bad recipes log a message naming file, sprite, layer and field and draw
// what they can; an unknown name gives a plain white sprite.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Image.h"

namespace yishou::ui {

struct SpriteFactory {
  // Adds (or replaces) recipes from a JSON file {"sprites":[...]}. False on an unreadable file.
  // False, with *error saying why (also logged), when the file is unusable.
  static bool LoadRecipes(const std::string& path, std::string* error = nullptr);
  static bool LoadRecipesFromText(std::string_view json, std::string_view sourceName, std::string* error = nullptr);
  // Loads ui/sprites.json of the content folder (Content::Dir) once.
  static void LoadDefault();
  // The drawn sprite (cached by name).
  static SpritePtr Get(std::string_view name);
  // Sprites that code makes rather than recipes (pictures rendered from
  // models): a name under `prefix` ("Portrait/") goes to `make` with the rest
  // of the name, once, and is cached like a drawn one; `knows` answers Has.
  // A name the source does not know falls back to the recipes. A second
  // source for one prefix replaces the first; Clear forgets them.
  using SourceMake = std::function<SpritePtr(std::string_view rest)>;
  using SourceKnows = std::function<bool(std::string_view rest)>;
  static void AddSource(const std::string& prefix, SourceMake make, SourceKnows knows);
  // Forgets the cached sprites under `prefix` (the next Get asks again).
  static void Forget(std::string_view prefix);
  static bool Has(std::string_view name);
  // Draws the cached sprites with words again (after the interface language changed).
  static void RedrawTexts();
  static std::vector<std::string> Names();
  static void Clear();  // forgets everything and does not auto-load the default file again
  // Counts of problems met while loading or drawing (tests and strict runs).
  static int problems();
};

}  // namespace yishou::ui
