// The dump field "hud": what the head-up display shows right now, as a
// player reads it (texts as written, bars as fill fractions).
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "game/hud/GamePanel.h"
#include "game/hud/LevelUpPanel.h"
#include "game/scenes/Scenario.h"
#include "game/scenes/WorldBuild.h"

namespace yishou {
namespace {

// A missing label gives null, an empty one gives "", so a script can tell them apart.
nlohmann::json TextOf(const Handle<ui::Text>& t) { return t ? nlohmann::json(t->text) : nlohmann::json(nullptr); }
nlohmann::json FillOf(const Handle<ui::Image>& i) { return i ? nlohmann::json(i->fillAmount()) : nlohmann::json(nullptr); }
// Asks the whole hierarchy, so an object under a hidden parent counts as hidden.
bool Shown(const Handle<GameObject>& g) { return g && g->activeInHierarchy(); }

// Reads the widgets rather than the game's data, so the dump agrees with the screen even when a
// label lags behind. Null when there is no GamePanel.
nlohmann::json HudDump() {
  GamePanel* g = GamePanel::Instance();
  if (!g) return nullptr;
  nlohmann::json h;
  h["name"] = TextOf(g->nameText);
  h["class"] = TextOf(g->classText);
  h["lv"] = TextOf(g->lvText);
  h["hp"] = FillOf(g->hpProgress);
  h["exp"] = FillOf(g->expProgress);
  // Reported only while shown, since the hidden labels may still hold the last enemy's texts.
  h["enemy"] = Shown(g->MonsterInfoObj)
                   ? nlohmann::json{{"name", TextOf(g->MonsterName)}, {"lv", TextOf(g->MonsterLv)},
                                    {"hp", TextOf(g->MonsterHp)}, {"fill", FillOf(g->MonsterHPProgress)}}
                   : nlohmann::json(nullptr);
  h["eating"] = Shown(g->EatProgressObj);
  // Null means hidden; 0 means shown but still empty.
  h["growing"] = Shown(g->ClassProgressObj) ? FillOf(g->classProgress) : nlohmann::json(nullptr);
  // An array in the order classname, classInfo, classdesc.
  h["banner"] = Shown(g->ClassInfoObj) ? nlohmann::json{TextOf(g->classname), TextOf(g->classInfo), TextOf(g->classdesc)}
                                       : nlohmann::json(nullptr);
  LevelUpPanel* p = g->LvUpPanel.Get();
  if (p && p->gameObject()->activeInHierarchy()) {
    h["levelUp"] = {{"CurrentLv", TextOf(p->CurrentLv)},       {"NextLv", TextOf(p->NextLv)},
                    {"CurrentMaxHp", TextOf(p->CurrentMaxHp)}, {"NextMaxHp", TextOf(p->NextMaxHp)},
                    {"CurrentLifeBack", TextOf(p->CurrentLifeBack)}, {"NextLifeBack", TextOf(p->NextLifeBack)},
                    {"CurrentAtk", TextOf(p->CurrentAtk)},     {"NextAtk", TextOf(p->NextAtk)},
                    {"CurrentDef", TextOf(p->CurrentDef)},     {"NextDef", TextOf(p->NextDef)}};
  } else {
    // The key stays in the dump while the card is hidden, so scripts can test it for null.
    h["levelUp"] = nullptr;
  }
  return h;
}

}  // namespace

void RegisterHudCommands() { Scenario::AddDumpField("hud", HudDump); }

}  // namespace yishou
