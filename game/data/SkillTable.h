// The learnable skills in the order the skill list shows them, loaded from
// content/SkillTable.json. A skill's name is also the key under which its
// unlocking is stored, so names are unique.
#pragma once
#include <string>
#include <vector>

#include "game/data/ContentTypes.h"

namespace yishou {

struct SkillInfo {
  std::string skillPrefab;  // template of the skill object ("Skill/<name>")
  std::string skillName;
  std::string skillIcon;  // sprite name
  std::string skillDesc;
  float skillCd = 0;  // seconds
  int Count = 1;      // rewarded videos needed to unlock it
};

class SkillTable {
 public:
  static SkillTable& Instance();  // loads "SkillTable" on first use, again after Unload
  static SkillTable Load(const std::string& file = "SkillTable.json");
  static void SetInstance(SkillTable table);
  static void Unload();

  std::vector<SkillInfo> skillInfos;

  const SkillInfo* Find(const std::string& skillName) const;  // null when absent
};

}  // namespace yishou
