/*
 * Reads the skill list from JSON into one shared table and looks skills up by name. Instance calls
 * Load when no table is held, and SetInstance puts a ready one in its place. SetInstance and
 * Unload destroy the held table, so references and SkillInfo pointers taken from it must not be
 * kept across them.
 */
#include "game/data/SkillTable.h"

#include <memory>

namespace yishou {

namespace {
std::unique_ptr<SkillTable>& Held() {
  static std::unique_ptr<SkillTable> t;
  return t;
}
}  // namespace

SkillTable SkillTable::Load(const std::string& file) {
  nlohmann::json doc = Content::LoadJson(file);
  Fields root(doc, file, "");
  const auto& arr = root.Array("skillInfos");
  SkillTable t;
  for (size_t i = 0; i < arr.size(); ++i) {
    Fields f = root.Child(arr[i], "skillInfos[" + std::to_string(i) + "]");
    RejectUnknownFields(f, {"skillPrefab", "skillName", "skillIcon", "skillDesc", "skillCd", "Count"});
    SkillInfo s;
    s.skillName = f.Text("skillName");
    if (s.skillName.empty()) f.Fail("skillName", "must not be empty (it is the unlock key)");
    // The new skill is not in the list yet, so a hit can only be an earlier entry.
    if (t.Find(s.skillName)) f.Fail("skillName", "\"" + s.skillName + "\" appears twice; names are unlock keys");
    // Defaults are built from the name, which is why it is read first: "Dash" gives "Skill/Dash"
    // and "SkillIcon/Dash".
    s.skillPrefab = f.Text("skillPrefab", "Skill/" + s.skillName);
    s.skillIcon = f.Text("skillIcon", "SkillIcon/" + s.skillName);
    s.skillDesc = f.Text("skillDesc", "");
    s.skillCd = f.FloatIn("skillCd", 0.1f, 600);
    s.Count = f.IntIn("Count", 1, 100);
    t.skillInfos.push_back(std::move(s));
  }
  if (t.skillInfos.empty()) root.Fail("skillInfos", "needs at least one skill");
  return t;
}

SkillTable& SkillTable::Instance() {
  if (!Held()) Held() = std::make_unique<SkillTable>(Load());
  return *Held();
}
void SkillTable::SetInstance(SkillTable table) { Held() = std::make_unique<SkillTable>(std::move(table)); }
void SkillTable::Unload() { Held().reset(); }

const SkillInfo* SkillTable::Find(const std::string& skillName) const {
  // The pointer leads into skillInfos and is invalid once that vector grows.
  for (const auto& s : skillInfos) if (s.skillName == skillName) return &s;
  return nullptr;
}

}  // namespace yishou
