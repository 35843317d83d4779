/*
 * Raises the level, then fills a card with old stats from a snapshot beside new ones from the
 * player table. LvUp does both steps; Show alone serves a level already stored. Show holds the
 * LevelUp guard and Close ends it.
 */
#include "game/hud/LevelUpPanel.h"

#include "engine/core/GameObject.h"
#include "engine/prefs/Prefs.h"
#include "engine/events/EventBus.h"
#include "engine/tween/Tween.h"
#include "game/data/Events.h"
#include "game/data/PlayerTable.h"
#include "game/host/ADManager.h"
#include "game/player/PlayerCtrl.h"
#include "game/rules/Protection.h"

namespace yishou {
namespace {

void Put(const Handle<ui::Text>& t, float v) {
  if (ui::Text* x = t.Get()) x->text = std::to_string(int(v));
}

}  // namespace

void LevelUpPanel::LvUp(int count) {
  // The snapshot must precede RaiseLevel, or both columns would show the new stats.
  const rules::LevelSnapshot before = rules::TakeSnapshot();
  {
    PlayerPrefs::Batch act;
    PlayerTable& t = PlayerTable::Instance();
    rules::RaiseLevel(count != 0 ? count : t.lv + 1, true);
  }
  Show(before);
}

void LevelUpPanel::Show(const rules::LevelSnapshot& before) {
  PlayerTable& t = PlayerTable::Instance();
  rules::Protection::Hold(rules::Guard::LevelUp);
  // A card already open only gets new numbers: the pop-in does not restart and no second ad is
  // requested.
  if (!gameObject()->activeSelf()) {
    gameObject()->SetActive(true);
    transform().SetLocalScale(glm::vec3(0.1f));
    DOScale(transform(), 1.f, 0.3f);
    ADManager* ad = ADManager::instance.Get();
    if (t.lv >= 6 && ad && ad->isNotTapTap) ad->showInsertDelay(0.8f, 2);
  }
  // The old level comes from the stored key, the new one from the table.
  Put(CurrentLv, float(Read(keys::CurrentLv)));
  Put(CurrentMaxHp, before.maxHp);
  Put(CurrentLifeBack, before.hpReceiveRate);
  Put(CurrentAtk, before.atkValue);
  Put(CurrentDef, before.def);

  Put(NextLv, float(t.lv));
  Put(NextMaxHp, t.maxHp);
  Put(NextLifeBack, t.hpReceiveRate);
  Put(NextAtk, t.atkValue);
  Put(NextDef, t.def);
  EventBus::Publish(ev::UpDatePlayerInfo{});
  if (t.IsCanBig(t.lv)) EventBus::Publish(ev::CanBigUp{});
}

void LevelUpPanel::Close() {
  gameObject()->SetActive(false);
  rules::Protection::EndAll(rules::Guard::LevelUp);
}

}  // namespace yishou
