/*
 * Reads the effect templates from JSON into a vector whose index is the effect's numeric value,
 * and keeps one shared table behind a function-local pointer. Load checks position, template name
 * and total, so GetEffect can index directly. Instance loads on demand; SetInstance and Unload
 * destroy the held table, which ends the life of references handed out earlier.
 */
#include "game/data/EffectTable.h"

#include <memory>

namespace yishou {

namespace {
std::unique_ptr<EffectTable>& Held() {
  static std::unique_ptr<EffectTable> t;
  return t;
}
}  // namespace

EffectTable EffectTable::Load(const std::string& file) {
  nlohmann::json doc = Content::LoadJson(file);
  Fields root(doc, file, "");
  const auto& arr = root.Array("Effects");
  EffectTable t;
  for (size_t i = 0; i < arr.size(); ++i) {
    Fields f = root.Child(arr[i], "Effects[" + std::to_string(i) + "]");
    RejectUnknownFields(f, {"effectType", "prefab"});
    EffectInfo e;
    e.effectType = ReadEnum<EffectType>(f, "effectType");
    // An entry past the last effect fails here as well, because no member has its index; index 5
    // can never equal a value from 0 to 4.
    if (int(e.effectType) != int(i))
      f.Fail("effectType", "entry " + std::to_string(i) + " must be " + std::string(NameOf(EffectType(int(i)))) +
                               " (one entry per effect, in effect order)");
    e.prefab = f.Text("prefab");
    if (e.prefab.empty()) f.Fail("prefab", "must name a template");
    t.Effects.push_back(std::move(e));
  }
  // Surplus entries have already failed in the loop, so this catches a list that is too short.
  if (t.Effects.size() != size_t(kEffectTypeCount))
    root.Fail("Effects", "needs exactly " + std::to_string(kEffectTypeCount) + " entries, has " +
                             std::to_string(t.Effects.size()));
  return t;
}

EffectTable& EffectTable::Instance() {
  if (!Held()) Held() = std::make_unique<EffectTable>(Load());
  return *Held();
}
void EffectTable::SetInstance(EffectTable table) { Held() = std::make_unique<EffectTable>(std::move(table)); }
void EffectTable::Unload() { Held().reset(); }

std::optional<std::string> EffectTable::GetEffect(int effectType) const {
  // The check against the vector's size covers a table given to SetInstance, which skips Load's
  // count check.
  if (effectType < 0 || effectType >= kEffectTypeCount || size_t(effectType) >= Effects.size()) return std::nullopt;
  return Effects[size_t(effectType)].prefab;
}

}  // namespace yishou
