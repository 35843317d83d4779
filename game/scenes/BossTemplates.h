// Templates of the bosses' fight: the boss brain on the 巨蝎, 血猿 and 火龙
// creature templates, the ground circle "Effect/SkillArea", the three
// projectiles, their bursts, the stun stars and dust, the dragon's claws
// ("Trap/Claw") and the divine egg ("Prop/Egg"). Looks come from
// content/bosses/effects.json; sounds from content/audio/creatures.json.
#pragma once
#include <nlohmann/json.hpp>
#include <glm/glm.hpp>
#include <memory>
#include <string>

namespace yishou {

class GameObject;
class BoxCollider;
struct AudioClip;

struct BossTemplates {
  // Registers every template above and loads the boss animator.
  static void Register();
  // The "effects" of bosses/effects.json, every field checked; throws
  // ContentError naming the effect, part and field of a bad value.
  static const nlohmann::json& CheckEffects(const nlohmann::json& file);
  // Turns a creature body built by the creature templates into a boss:
  // tag "Boss", the boss animator, its brain, bite and shot points, fades
  // and sounds. `size` is the model's rough size.
  static void AddBrain(GameObject* root, glm::vec3 size, BoxCollider* body, GameObject* hpPanel);
  // A clip of content/audio/creatures.json or bosses.json (null when unknown).
  static std::shared_ptr<const AudioClip> Clip(const std::string& name);
};

}  // namespace yishou
