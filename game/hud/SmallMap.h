// The minimap in the upper right corner (the world's picture slides under a
// fixed window so the player stays in its middle, north up, the arrow turning
// with the beast) and the full map, each with its markers (MapMarkers).
#pragma once
#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"
#include "game/hud/MapMarkers.h"

namespace yishou {

class SmallMap : public Component {
 public:
  static constexpr const char* kTypeName = "SmallMap";
  static constexpr float kWorldSize = MapMarkers::kWorldSize;  // the main world, metres on x and z

  Handle<ui::RectTransform> map_img;     // the picture under the window
  Handle<ui::RectTransform> player_img;  // the arrow in the middle
  Handle<ui::RectTransform> center;
  Handle<GameObject> player;             // the object tagged "Player"
  Handle<ui::RectTransform> mapZooImg;   // the full-map window: child 0 is the picture, holding "playerPos"
  Handle<MapMarkers> miniMarkers, fullMarkers;

  static SmallMap* Instance();

  // Places the picture and the arrow for the player's position and yaw.
  void Place(glm::vec3 position, float yaw);
  // Opens the full map with the player's marker on it.
  void ShowMap();
  void CloseMap();
  bool MapShown() const;

  void Start() override;
  void Update() override;
  void LateUpdate() override;

 private:
  void FitFullMap();
  void PlaceFullMarker();
};

}  // namespace yishou
