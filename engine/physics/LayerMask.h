// The 32 named layers of game objects (GameObject::layer is the index) and
// masks over them for physics queries. The app may name layers at start-up;
// the defaults below cover the names the engine's users rely on.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace yishou {

struct LayerMask {
  static constexpr int kLayerCount = 32;
  static constexpr int AllLayers = -1;

  // Defaults: 0 Default, 1 TransparentFX, 2 Ignore Raycast, 4 Water, 5 UI,
  // 8 Terrain, 9 Player, 10 Enemy, 11 EnemyDie, 12 Egg, 13 EggDie, 14 Item, 15 Boss.
  static void ResetNames();
  // Names a layer (0..31); an empty name frees it. Out-of-range layers are logged and ignored.
  static void SetLayerName(int layer, std::string name);
  static int NameToLayer(std::string_view name);  // -1 when no layer has that name
  static std::string LayerToName(int layer);      // "" when unnamed or out of range
  // Bits of the named layers; unknown names are logged and add nothing.
  static int GetMask(std::initializer_list<std::string_view> names);
  static int GetMask(const std::vector<std::string>& names);
};

}  // namespace yishou
