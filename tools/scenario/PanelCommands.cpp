// The scenario vocabulary of the world's side panels: the "slide" and
// "screenshot" commands and the "settings", "skillList", "propCards" and
// "onlineReward" dump fields.
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"
#include "game/data/PrefKeys.h"
#include "game/menus/PropSelectPanel.h"
#include "game/menus/RoleItem.h"
#include "game/menus/SettingPanel.h"
#include "game/menus/TimerReward.h"
#include "game/player/CameraCtrl.h"
#include "game/player/PlayerCtrl.h"
#include "game/player/UICanvasControllerInput.h"
#include "game/services/MusicManager.h"
#include "game/skills/SkillselectPanel.h"
#include "tools/scenario/Commands.h"
#include "tools/scenario/Scenario.h"

namespace yishou::scenario {
namespace {

// Values come from the live objects at the moment of the dump. A key whose owner isn't there is
// left out, not set to null, so a script must allow for a missing "sensitivity" or "open".
nlohmann::json SettingsDump() {
  nlohmann::json j;
  j["qualityLevel"] = QualitySettings::GetQualityLevel();
  j["frameCap"] = Application::targetFrameRate;
  j["resolution"] = {QualitySettings::resolutionWidth, QualitySettings::resolutionHeight};
  j["viewShare"] = QualitySettings::viewDistanceShare;
  j["uiScale"] = ui::Canvas::interfaceScale;
  // A fallback for scenes without a follow camera: the rig's value below is written under the same
  // key and replaces this one.
  if (Camera* cam = Camera::main()) j["farClip"] = cam->farClipPlane;
  if (CameraCtrl* c = CameraCtrl::Instance())
    if (FollowBody* f = c->Follow()) {
      j["cameraDistance"] = f->CameraDistance;
      j["cameraHeight"] = f->ShoulderOffset.y;
      // The view distance as set: the lens draws that far past the beast.
      if (VirtualCameraRig* rig = c->VirtualCamera.Get()) j["farClip"] = rig->farClipPlane;
    }
  if (auto* c = UICanvasControllerInput::Instance()) j["sensitivity"] = c->Sensitivity;
  // Slot 0 is the music and slot 1 the effects. The size test covers both reads, so with a single
  // source neither volume is reported.
  if (MusicManager* m = MusicManager::Instance(); m && m->audioSource.size() > 1) {
    if (auto* s = m->audioSource[0].Get()) j["musicVolume"] = s->volume();
    if (auto* s = m->audioSource[1].Get()) j["soundVolume"] = s->volume();
  }
  if (SettingPanel* p = SettingPanel::Instance()) j["open"] = p->gameObject()->activeInHierarchy();
  return j;
}

// The follow camera: its orbit, the lens and the beast's middle on screen.
nlohmann::json CameraDump() {
  CameraCtrl* c = CameraCtrl::Instance();
  Camera* lens = Camera::main();
  // Without the controller or a lens the whole field is null, unlike the settings, which drop
  // single keys.
  if (!c || !lens) return nullptr;
  nlohmann::json j;
  const glm::vec3 p = lens->transform().position();
  j["pos"] = {p.x, p.y, p.z};
  j["yaw"] = c->_targetYaw;
  j["pitch"] = c->_targetPitch;
  if (VirtualCameraRig* rig = c->VirtualCamera.Get()) j["distance"] = rig->pulledDistance();
  if (PlayerCtrl* pc = PlayerCtrl::Instance()) {
    const Bounds box = c->BeastBox();
    // Only the height of the box's centre is used; x and z stay the player's own. With the player
    // at (10, 2, 5) and a centre y of 1.5, the point projected is (10, 3.5, 5).
    const glm::vec3 middle = pc->transform().position() + glm::vec3(0, box.center().y, 0);
    const glm::vec3 v = lens->WorldToViewportPoint(middle);
    j["beastOnScreen"] = {v.x, v.y};
  }
  return j;
}

nlohmann::json SkillListDump() {
  SkillListPanel* p = SkillListPanel::Instance();
  if (!p) return nullptr;
  nlohmann::json cards = nlohmann::json::array();
  for (auto& h : p->TmpRectList) {
    SkillItem* c = h.Get();
    // Empty handles are skipped, so "cards" can be shorter than TmpRectList and its positions need
    // not match the list's.
    if (!c) continue;
    nlohmann::json card{{"name", c->skillName}, {"visible", c->gameObject()->activeSelf()}};
    if (auto* t = c->EquipBtnText.Get()) card["label"] = t->text;
    const bool locked = c->AdUnLockBtn && c->AdUnLockBtn->gameObject()->activeSelf();
    // The text is reported only while the unlock button is switched on; null means there is no
    // such button, it is off, or it has no text.
    card["progress"] = locked && c->AdDescText ? nlohmann::json(c->AdDescText->text) : nlohmann::json(nullptr);
    cards.push_back(card);
  }
  nlohmann::json front = nullptr;
  if (CircleList* list = p->CircleListInstance.Get()) {
    int i = list->FrontIndex();
    // The index counts in TmpRectList, not in "cards": with three entries and the first one gone,
    // index 2 still names the third. An index outside the list or an empty handle leaves "front"
    // null.
    if (i >= 0 && i < int(p->TmpRectList.size()) && p->TmpRectList[size_t(i)]) front = p->TmpRectList[size_t(i)]->skillName;
  }
  return {{"open", p->isOpen()}, {"front", front}, {"cards", cards}};
}

nlohmann::json PropCardsDump() {
  PropSelectPanel* p = PropSelectPanel::Instance();
  // The offers are read without the panel, so they are reported even when it doesn't exist; "open"
  // and "cards" are then absent.
  nlohmann::json j{{"offers", Read(keys::PropOffers)}};
  if (!p) return j;
  j["open"] = p->isOpen();
  nlohmann::json cards = nlohmann::json::array();
  // An item without a name label adds an empty text and keeps its place, while an empty handle
  // adds nothing and moves the later names up.
  for (auto& h : p->propItems)
    if (RoleItem* item = h.Get()) cards.push_back(item->RoleName ? item->RoleName->text : "");
  j["cards"] = cards;
  return j;
}

nlohmann::json OnlineRewardDump() {
  TimerReward* t = TimerReward::Instance();
  if (!t) return nullptr;
  nlohmann::json j{{"finishTime", t->finishTime}, {"label", t->Time ? t->Time->text : ""}};
  const bool offer = t->ReceivePanel && t->ReceivePanel->activeSelf();
  // Null stands for no offer on show, which keeps it apart from an offer of 0.
  j["offer"] = offer ? nlohmann::json(t->RewardExp) : nlohmann::json(nullptr);
  // False also when there is no button at all.
  j["locked"] = t->BoxBtn && !t->BoxBtn->interactable;
  return j;
}

}  // namespace

void RegisterPanelCommands() {
  // A slider set as a player's drag would set it: refused when hidden or disabled.
  Scenario::AddCommand("slide", [](const nlohmann::json& a) {
    // The returns are wrapped in std::string because the lambda's type is deduced: a bare literal
    // would clash with the other returns.
    if (!a.contains("target") || !a["target"].is_string()) return std::string("missing \"target\" (a slider name or path)");
    if (!a.contains("value") || !a["value"].is_number()) return std::string("missing \"value\" (a number)");
    std::string error;
    GameObject* g = Ui::FindWidget(a["target"].get<std::string>(), &error);
    if (!g) return error;
    auto* s = g->GetComponent<ui::Slider>();
    if (!s) return "\"" + g->name + "\" is not a slider";
    // Unlike "press", this doesn't advance frames to wait for the widget. A slider that is still
    // hidden is refused at once, and the refusal ends the run.
    if (!g->activeInHierarchy()) return "\"" + g->name + "\" is hidden";
    if (!s->IsInteractable()) return "\"" + g->name + "\" is disabled";
    s->SetValue(a["value"].get<float>());
    return std::string();
  });
  // The picture the window shows now, for looking at panels from a script.
  Scenario::AddCommand("screenshot", [](const nlohmann::json& a) {
    if (!a.contains("file") || !a["file"].is_string()) return std::string("missing \"file\" (a PNG path)");
    // A failed picture counts as a failed command, so the script stops here with code 2.
    if (!RenderSystem::Screenshot(a["file"].get<std::string>())) return std::string("no picture: nothing draws in this run");
    return std::string();
  });
  // The functions are stored and called afresh for each dump, so no panel has to exist yet when
  // they are registered. Adding a name again replaces its function.
  Scenario::AddDumpField("settings", SettingsDump);
  Scenario::AddDumpField("camera", CameraDump);
  Scenario::AddDumpField("skillList", SkillListDump);
  Scenario::AddDumpField("propCards", PropCardsDump);
  Scenario::AddDumpField("onlineReward", OnlineRewardDump);
}

}  // namespace yishou::scenario
