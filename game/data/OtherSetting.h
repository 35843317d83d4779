// Miscellaneous tuning values, loaded from content/OtherSetting.json. The
// member initialisers are the values of a new asset; a value in the shipped
// file takes precedence, and a field the file leaves out keeps its default.
#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace yishou {

class OtherSetting {
 public:
  static OtherSetting& Instance();  // loads "OtherSetting" on first use, again after Unload
  static OtherSetting Load(const std::string& file = "OtherSetting.json");
  static void SetInstance(OtherSetting setting);
  static void Unload();

  float CanSeeEnemy = 15;                      // perception sphere radius, metres
  glm::vec3 ScaleRate{0.03f, 0.03f, 0.03f};    // model scale added per level
  float HatchTime = 5;                         // seconds of the hatching bar
  float BigUpTime = 2.5f;                      // seconds of the growth bar
  float AtkSpeed = 1;                          // attack cooldown, seconds
  float EatSpeed = 1;                          // seconds of the eat bar
  float Speed = 6;                             // run speed while sprinting
  float SpeedCd = 5;                           // seconds a sprint lasts
  float RecoverSpeed = 5;                      // seconds the sprint button recharges
  float ExpRate = 1.3f;                        // experience multiplier of the boost
  float BgmVolume = 0.7f;
  float SoundVolume = 0.5f;
  std::vector<std::string> Stories;            // loading-screen titles
  std::vector<std::string> Tips;               // loading-screen tips
};

}  // namespace yishou
