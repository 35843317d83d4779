/*
 * Reads the game's general settings from one flat JSON object. Load starts from a default
 * OtherSetting and overwrites just the fields the file holds, each within its own range, so a
 * short or empty object is valid. The result is shared through a function-local pointer that
 * Instance fills on demand and Unload empties; replacing or unloading it ends the life of earlier
 * references.
 */
#include "game/data/OtherSetting.h"

#include <memory>

#include "game/data/ContentTypes.h"

namespace yishou {

namespace {
std::unique_ptr<OtherSetting>& Held() {
  static std::unique_ptr<OtherSetting> t;
  return t;
}

// A missing field leaves out untouched, which is how the default survives.
void ReadFloat(const Fields& f, const char* field, float lo, float hi, float& out) {
  if (f.Has(field)) out = f.FloatIn(field, lo, hi);
}

void ReadTexts(const Fields& f, const char* field, std::vector<std::string>& out) {
  if (!f.Has(field)) return;
  const auto& arr = f.Array(field);
  // A list in the file replaces the default texts as a whole and is not appended to them; an empty
  // array therefore leaves none.
  out.clear();
  for (size_t i = 0; i < arr.size(); ++i) {
    if (!arr[i].is_string() || arr[i].get<std::string>().empty())
      f.Fail(field, "entry " + std::to_string(i) + " must be a non-empty text, found " + arr[i].dump());
    out.push_back(arr[i].get<std::string>());
  }
}
}  // namespace

OtherSetting OtherSetting::Load(const std::string& file) {
  nlohmann::json doc = Content::LoadJson(file);
  Fields f(doc, file, "");
  // Since the fields are optional, a misspelt name would otherwise look just like an absent one.
  RejectUnknownFields(f, {"CanSeeEnemy", "ScaleRate", "HatchTime", "BigUpTime", "AtkSpeed", "EatSpeed", "Speed",
                          "SpeedCd", "RecoverSpeed", "ExpRate", "BgmVolume", "SoundVolume", "Stories", "Tips"});
  OtherSetting s;
  ReadFloat(f, "CanSeeEnemy", 0.5f, 500, s.CanSeeEnemy);
  if (f.Has("ScaleRate")) {
    auto v = f.Vec3("ScaleRate");
    // Vec3 is called without limits, so the range is checked here per component: 0 and 1 pass, 1.2
    // fails.
    for (float c : v)
      if (c < 0 || c > 1) f.Fail("ScaleRate", "each component must lie in [0, 1]");
    s.ScaleRate = {v[0], v[1], v[2]};
  }
  ReadFloat(f, "HatchTime", 0.1f, 120, s.HatchTime);
  ReadFloat(f, "BigUpTime", 0.1f, 120, s.BigUpTime);
  ReadFloat(f, "AtkSpeed", 0.05f, 30, s.AtkSpeed);
  ReadFloat(f, "EatSpeed", 0.05f, 30, s.EatSpeed);
  ReadFloat(f, "Speed", 0.1f, 100, s.Speed);
  ReadFloat(f, "SpeedCd", 0.1f, 600, s.SpeedCd);
  ReadFloat(f, "RecoverSpeed", 0.1f, 600, s.RecoverSpeed);
  ReadFloat(f, "ExpRate", 0.1f, 100, s.ExpRate);
  ReadFloat(f, "BgmVolume", 0, 1, s.BgmVolume);
  ReadFloat(f, "SoundVolume", 0, 1, s.SoundVolume);
  ReadTexts(f, "Stories", s.Stories);
  ReadTexts(f, "Tips", s.Tips);
  return s;
}

OtherSetting& OtherSetting::Instance() {
  // The pointer is assigned only after Load returns, so a failed load leaves it empty for another
  // attempt.
  if (!Held()) Held() = std::make_unique<OtherSetting>(Load());
  return *Held();
}
void OtherSetting::SetInstance(OtherSetting setting) { Held() = std::make_unique<OtherSetting>(std::move(setting)); }
void OtherSetting::Unload() { Held().reset(); }

}  // namespace yishou
