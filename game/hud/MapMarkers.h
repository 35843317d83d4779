// What the maps point out, over the world's picture: the spawning grounds
// with the levels of what lives there, the portals with the realm each leads
// to and its recommended level, the living beasts near the player and, on the
// full map, the regions' names. A ground's icon tells at a glance whether it
// suits the beast: green at its level, red above it, grey below.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace yishou {

// Where things stand in the main world (x, z in metres), from the world's
// layout; the scene that builds the world fills it in.
struct MapLayout {
  struct Region {
    std::string title;  // "苣薢海岸"
    glm::vec2 center{0};
    float radius = 40;
    int minLv = 1, maxLv = 1;
  };
  struct Ground {
    int region = 0;  // index into regions
    glm::vec2 at{0};
    float radius = 12;
    int minLv = 1, maxLv = 1;  // of the kinds that live there
    Handle<GameObject> spawner;  // hidden with the main world
  };
  struct Portal {
    int realm = 0;  // 0 desert ... 3 sea
    glm::vec2 at{0};
    Handle<GameObject> door;       // shown once its level is reached
    Handle<GameObject> realmRoot;  // shown while the beast is inside
  };
  std::vector<Region> regions;
  std::vector<Ground> grounds;
  std::vector<Portal> portals;
};

// A ground's colour for a beast of level `lv`.
enum class GroundFit { Below, AtLevel, Above };
GroundFit FitFor(int lv, int minLv, int maxLv);

class MapMarkers : public Component {
 public:
  static constexpr const char* kTypeName = "MapMarkers";
  static constexpr float kWorldSize = 600;  // the picture spans the main world, metres on x and z

  std::shared_ptr<const MapLayout> layout;
  bool full = false;                 // the full map: region names and realms named
  Handle<ui::RectTransform> window;  // the minimap's window: markers are cut to it
  float nearRadius = 100;            // beasts this close to the player are shown

  // Places every marker for the player at `player` (world position) and level.
  void Refresh(glm::vec3 player, int lv);

  // What a player sees on this map now, for the dump.
  struct Seen {
    std::string kind;   // "ground", "portal", "region", "enemy"
    std::string label;  // as drawn (translated)
    glm::vec2 world{0};
    glm::vec2 picture{0};  // picture units from its centre, north up
    float fontPx = 0;      // the label's height on screen, pixels
  };
  std::vector<Seen> Visible() const;

 private:
  struct Marker {
    std::string kind;
    int index = 0;
    glm::vec2 world{0};
    Handle<GameObject> go;
    Handle<ui::Image> icon;
    Handle<ui::Text> label;
    Handle<ui::Image> plate;
    std::string platedFor;  // the shown text the plate was sized to
  };
  void Build();
  Marker& Add(const std::string& kind, int index, glm::vec2 world, const char* sprite, float iconSize,
              glm::vec4 colour);
  void Label(Marker& m, const std::string& text, float px, glm::vec4 colour, glm::vec2 offset, float side);
  void FitPlate(Marker& m);
  bool Inside(glm::vec2 picture, float margin) const;
  glm::vec2 ToPicture(glm::vec2 world) const;
  GameObject* Dot(size_t i);

  std::vector<Marker> markers_;
  std::vector<Handle<GameObject>> dots_;
  size_t dotsShown_ = 0;
  bool built_ = false;
};

}  // namespace yishou
