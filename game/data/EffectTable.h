// The effect table: the template of each EffectType (hit splash, hatching,
// level-up, growth), loaded from content/EffectTable.json. Callers
// instantiate the template where they need it and own the instance.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "game/data/ContentTypes.h"

namespace yishou {

struct EffectInfo {
  EffectType effectType = EffectType::Blood;
  std::string prefab;  // template name ("Effect/Blood")
};

class EffectTable {
 public:
  static EffectTable& Instance();  // loads "EffectTable" on first use, again after Unload
  static EffectTable Load(const std::string& file = "EffectTable.json");
  static void SetInstance(EffectTable table);
  static void Unload();

  std::vector<EffectInfo> Effects;

  // The template of a defined effect; none for any other value.
  std::optional<std::string> GetEffect(int effectType) const;
  std::optional<std::string> GetEffect(EffectType effectType) const { return GetEffect(int(effectType)); }
};

}  // namespace yishou
