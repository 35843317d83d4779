/*
 * Each frame the component reads the preference store's problem text and moves between three
 * states: quiet, failing and just recovered. Install must run first, because Show finds the strip
 * by object name and does nothing without it. The state lives in the component, while the strip
 * only displays the text it was last given. LastSave is separate from this cycle: it makes the
 * final save attempt and reports what was lost.
 */
#include "game/scenes/SaveNotice.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiBuild.h"

namespace yishou {

namespace {
constexpr const char* kStrip = "SaveNotice";

GameObject* Strip() {
  GameObject* root = GameObject::Find("SaveNoticeCanvas");
  return root && root->transform().childCount() > 0 ? root->transform().GetChild(0)->gameObject() : nullptr;
}

// The pattern must contain {0}: otherwise find gives npos and replace throws std::out_of_range.
std::string Placeholder(std::string pattern, const std::string& value) {
  return pattern.replace(pattern.find("{0}"), 3, value);
}
}  // namespace

void SaveNotice::Install() {
  GameObject* root = GameObject::Create("SaveNoticeCanvas");
  root->AddComponent<ui::Canvas>()->sortingOrder = 95;  // over every panel and cover
  ui::Rt(root);
  DontDestroyOnLoad(root);
  GameObject* strip = ui::UiBuild::Box(kStrip, root, {0.5f, 1}, {0, -36}, {1180, 56}, {}, {0.45f, 0.05f, 0.03f, 0.88f});
  strip->GetComponent<ui::Image>()->raycastTarget = false;  // a notice never takes a press
  ui::UiBuild::Label(strip, "", 24, glm::vec4(1), ui::TextAnchor::MiddleCenter, "SaveNoticeText", 12);
  // Only the child is hidden; the component sits on the root, so hiding the strip does not switch
  // off its own object.
  strip->SetActive(false);
  root->AddComponent<SaveNotice>();
}

void SaveNotice::Show(const std::string& text) {
  GameObject* strip = Strip();
  if (!strip) return;
  if (auto* label = strip->transform().Find("SaveNoticeText")) label->gameObject()->GetComponent<ui::Text>()->text = text;
  strip->SetActive(!text.empty());
}

void SaveNotice::Update() {
  PrefsStore& store = PlayerPrefs::Store();
  const std::string problem = store.Problem();
  if (!problem.empty()) {
    if (!failing_) Log::Warn("Preferences: telling the player that progress cannot be saved ({})", problem);
    failing_ = true;
    recoveredLeft_ = 0;
    Show(Placeholder(kFailing, problem));
    // Unscaled: a paused game retries too.
    if ((sinceRetry_ += Time::unscaledDeltaTime) >= kRetrySeconds) {
      // With 0.5 s frames the sixth failing frame reaches 3 s and saves. The result shows on the
      // next Update, since problem was read earlier.
      sinceRetry_ = 0;
      store.Save();
    }
    return;
  }
  // A later failure therefore waits a full interval before its first retry.
  sinceRetry_ = 0;
  if (failing_) {
    failing_ = false;
    recoveredLeft_ = kRecoveredSeconds;
    Log::Info("Preferences: saving works again");
    Show(kRecovered);
  } else if (recoveredLeft_ > 0 && (recoveredLeft_ -= Time::unscaledDeltaTime) <= 0) {
    Show("");
  }
}

std::string SaveNotice::LastSave() {
  PrefsStore& store = PlayerPrefs::Store();
  if (store.SaveLast()) return {};
  const std::vector<std::string> lost = store.Unsaved();
  std::string names;
  for (size_t i = 0; i < lost.size() && i < 12; ++i) names += (i ? ", " : "") + lost[i];
  // With 15 lost keys, 12 are named and "and 3 more" follows.
  if (lost.size() > 12) names += fmt::format(" and {} more", lost.size() - 12);
  return fmt::format("the progress could not be saved ({}); lost since the last good save: {} changed keys ({})",
                     store.Problem().empty() ? "no connection to the save file" : store.Problem(), lost.size(),
                     names.empty() ? "everything was to be erased" : names);
}

}  // namespace yishou
