// Builds the menu scene (start screen, lucky wheel, egg choice, lucky-get
// panel, hatching, loading bar, the 3D eggs, the beast's stand and the
// turning sky) from content/ui/menu.json, and the world's role selection
// panel. The scene builders in game/scenes call these.
#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace yishou {

class GameObject;

struct EggLook {
  std::string name;
  std::string sprite;
  glm::vec3 shell{1}, spots{0.5f};
};

struct MenuLayout {
  std::vector<EggLook> eggs;
  glm::vec3 eggPoint{0}, modelNode{0};
  float eggHeight = 2;
  glm::vec3 cameraPosition{0, 3, 15}, cameraLookAt{0, 2, 0};
  float fieldOfView = 55;
  glm::vec3 skyTop{0.3f, 0.4f, 0.7f}, skyHorizon{0.9f, 0.8f, 0.6f}, skyGround{0.2f};

  // Reads "ui/menu.json"; throws ContentError naming file, entry and field.
  static MenuLayout Load(const std::string& file = "ui/menu.json");
};

struct MenuBuild {
  // The whole menu scene; `notice` (a replaced store) is shown once when not empty.
  static void BuildMenuScene(const std::string& notice);
  // The role selection on a canvas of its own, hidden until the evolve button shows it.
  static GameObject* BuildRoleSelectPanel();
};

}  // namespace yishou
