// The events that travel on the bus: one struct each, named as the game
// knows it, carrying its payload. Publish(ev::CanEat{true});
// subscriptions_ += EventBus::On<ev::CanEat>(...).
#pragma once
#include <glm/vec3.hpp>
#include <string>
#include <string_view>

#include "engine/events/EventBus.h"
#include "game/data/EnemyTable.h"

namespace yishou {
class Item;
}

namespace yishou::ev {

// --- the head-up display ---
struct UpdatePlayerHp {
  static constexpr std::string_view name = "UpdatePlayerHp";
};
struct ShowHitImgAni {
  static constexpr std::string_view name = "ShowHitImgAni";
};
struct UpdatePlayerExp {
  static constexpr std::string_view name = "UpdatePlayerExp";
  float exp = 0;
};
struct UpDatePlayerInfo {
  static constexpr std::string_view name = "UpDatePlayerInfo";
};
struct InitData {
  static constexpr std::string_view name = "InitData";
};
struct ShowEnemyInfo {
  static constexpr std::string_view name = "ShowEnemyInfo";
  EnemyInfo info;
  bool show = false;
};

// --- eating and items ---
struct Eating {
  static constexpr std::string_view name = "Eating";
};
struct EndToEat {
  static constexpr std::string_view name = "EndToEat";
};
struct CanEat {
  static constexpr std::string_view name = "CanEat";
  bool canEat = false;
};
struct ShowItemInfo {
  static constexpr std::string_view name = "ShowItemInfo";
  bool show = false;
  Item* item = nullptr;  // only for the length of the publish
};

// --- growth and skills ---
struct CanBigUp {
  static constexpr std::string_view name = "CanBigUp";
};
struct StartBigUp {
  static constexpr std::string_view name = "StartBigUp";
  int index = 0;  // roster index of the next beast
};
struct BigUpSuccess {
  static constexpr std::string_view name = "BigUpSuccess";
};
struct ShowSkillTip {
  static constexpr std::string_view name = "ShowSkillTip";
};
struct ShowTurn {
  static constexpr std::string_view name = "ShowTurn";
};
struct EnableSkill {
  static constexpr std::string_view name = "EnableSkill";
  bool has = false;
  std::string skillName, skillIcon;
};
struct ChangeSkill {
  static constexpr std::string_view name = "ChangeSkill";
  std::string skillTemplate;
};
struct RefreshSkillList {
  static constexpr std::string_view name = "RefreshSkillList";
};

// --- the world's dangers and the bosses ---
// The dragon sets out with claws.
struct BossComingEvent {
  static constexpr std::string_view name = "BossComingEvent";
};
// The claws come down.
struct BossComing {
  static constexpr std::string_view name = "BossComing";
};
// The dragon sets out with the divine egg.
struct EggComingEvent {
  static constexpr std::string_view name = "EggComingEvent";
};
// The egg comes down.
struct EggComing {
  static constexpr std::string_view name = "EggComing";
};
struct BossChallenge {
  static constexpr std::string_view name = "BossChallenge";
};
struct EnterBossScene {
  static constexpr std::string_view name = "EnterBossScene";
  int realm = 0;
};
// The sea boss's three skills, each aimed at where the beast stood.
struct Skill1 {
  static constexpr std::string_view name = "Skill1";
  glm::vec3 target{0};
};
struct Skill2 {
  static constexpr std::string_view name = "Skill2";
  glm::vec3 target{0};
};
struct Skill3 {
  static constexpr std::string_view name = "Skill3";
  glm::vec3 target{0};
};

}  // namespace yishou::ev
