// Builds the world's interface canvas "HudCanvas": the head-up display
// (GamePanel) upper left, the minimap upper right, the eat, growth and class
// banners, the level-up card and the full map; the centre line, the lower
// left and the lower right stay free for the tips and the controls.
#pragma once
#include <memory>

namespace yishou {

class GamePanel;
class HeightField;
struct MapLayout;

struct HudBuild {
  // `world` draws the map picture (null: a plain picture); `layout` places
  // the maps' markers and feeds the objective line (null: none).
  static GamePanel* Build(const HeightField* world, std::shared_ptr<const MapLayout> layout = nullptr);
};

}  // namespace yishou
