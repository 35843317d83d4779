// Shared brain operations: facing, distances, clips, attack lock, sounds.
#include "game/enemies/BaseAi.h"

namespace yishou {

std::string_view AIStateName(AIState s) {
  static constexpr std::string_view names[] = {"Idle", "Patrol", "ReadyToChase", "Chase", "ChaseOver", "Attack",
                                               "Escape", "ReadyToEscape", "EscapeOver", "Hurt", "Die", "Dizzy",
                                               "FlyIdle", "TakeOff", "Land", "Move", "Skill", "Trudge"};
  int i = int(s);
  return i >= 0 && i < int(std::size(names)) ? names[i] : std::string_view{};
}

bool BaseAi::CheckTargetIsForword(const glm::vec3&, bool) { return false; }
float BaseAi::GetDistanceWithTarget(DisUnit, const GameObject*, bool) const { return 0; }
bool BaseAi::CheckClipName(std::string_view) const { return false; }
Routine BaseAi::AttackTime() { co_return; }
void BaseAi::PlaySound(const AudioClipPtr&) {}

}  // namespace yishou
