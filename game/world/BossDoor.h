// A portal between the main world and a boss realm. The four main-world
// portals ("DesertSceneDoor" ... "SeaSceneDoor") lead into their realm, each
// realm's exit ("BigSceneDoor") leads back; touching one asks for
// confirmation, then plays the teleport and moves the player 3 s later.
#pragma once
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"

namespace yishou {

class BossDoor : public Component {
 public:
  // The object name of a realm's exit; every other door leads into a realm.
  static constexpr const char* kRealmExit = "BigSceneDoor";
  Handle<Animator> animator;   // plays "Chuansng"
  Handle<GameObject> Effect;   // the teleport glow
  Handle<GameObject> BornPoint;

  void ShowEffect();
  void InitScene(bool IsBack);
  void Enter();
  void Return();

  // The realm id of a main-world portal's name, or −1 (exits and others).
  static int RealmOf(const std::string& doorName);
  void OnTriggerEnter(Collider& other) override;
};

}  // namespace yishou
