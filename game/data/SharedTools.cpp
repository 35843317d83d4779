/*
 * Thin helpers over the timers, the preferences store and object activity, plus the shared wording
 * of levels and hit points.
 */
#include "game/data/SharedTools.h"

#include <algorithm>
#include <cmath>

#include "engine/prefs/Prefs.h"
#include "engine/routine/Timers.h"
#include "game/data/OtherSetting.h"
#include "game/data/PrefKeys.h"

namespace yishou {

void TimeManager::DelayCallBack(float delay, std::function<void()> callBack) {
  Timers::After(delay, std::move(callBack));
}

void PlayerPrefsTool::SetVector3(const std::string& key, const glm::vec3& v) {
  PlayerPrefs::SetFloat(key + "_x", v.x);
  PlayerPrefs::SetFloat(key + "_y", v.y);
  PlayerPrefs::SetFloat(key + "_z", v.z);
}

glm::vec3 PlayerPrefsTool::GetVector3(const std::string& key) {
  // A component that was never stored reads as 0.
  return {PlayerPrefs::GetFloat(key + "_x", 0), PlayerPrefs::GetFloat(key + "_y", 0), PlayerPrefs::GetFloat(key + "_z", 0)};
}

std::string LevelText(int lv) { return "等级 " + std::to_string(lv); }

std::string LevelRangeText(int lo, int hi) {
  // An equal or reversed range shows `lo` alone.
  if (hi <= lo) return LevelText(lo);
  return LevelText(lo) + "–" + std::to_string(hi);
}

std::string HpText(float hp, float maxHp) {
  // Rounds up, so 67.2 shows as 68 and 0.3 as 1; zero, negative and NaN values show as 0.
  const auto whole = [](float v) { return std::to_string(v > 0 ? std::max(1L, std::lround(std::ceil(v))) : 0L); };
  return whole(hp) + "/" + whole(maxHp);
}

float EffectsVolume() {
  // Any non-zero value mutes.
  if (Read(keys::SoundMute) != 0) return 0;
  return OtherSetting::Instance().SoundVolume * std::clamp(Read(keys::SoundVolume), 0.f, 1.f);
}

void MyTools::SetActive(GameObject* obj, bool active) {
  // Under an inactive parent, a call with false does nothing and leaves the object's own flag
  // unchanged.
  if (obj && obj->activeInHierarchy() != active) obj->SetActive(active);
}

void MyTools::SetActive(Transform* t, bool active) {
  if (t) SetActive(t->gameObject(), active);
}

}  // namespace yishou
