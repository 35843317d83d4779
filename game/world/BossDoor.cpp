// Portals: the touch, the confirmation, the teleport into a realm and back.
#include "game/world/BossDoor.h"

#include <array>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "game/data/PrefKeys.h"
#include "game/data/SharedTools.h"
#include "game/host/ADManager.h"
#include "game/services/Analytics.h"
#include "game/services/MusicManager.h"
#include "game/player/PlayerCtrl.h"
#include "game/world/GameManager.h"
#include "game/world/SceneCtrl.h"

namespace yishou {
namespace {

// A row's position is the realm's number, the value stored in SceneId. kBossKeys, RealmRoot and
// MainPortal list the realms in this same order, and Enter and Return accept 0 to 3, so adding or
// moving a row means changing all of them.
struct Realm {
  const char* door;
  const char* realmName;
  const char* bossName;
  const char* enterEvent;
  const char* returnEvent;
};
constexpr std::array<Realm, 4> kRealms = {{
    {"DesertSceneDoor", "黄金沙漠", "魔鏖巨蝎", "enterFirstBossRoom", "firstUsePortal"},
    {"ForestSceneDoor", "旷野森林", "齐天巨猿", "enterSecondBossRoom", "useSecondPortal"},
    {"VolcanoSceneDoor", "炎热地狱", "炼狱魔龙", "enterThirdBossRoom", "useThirdPortal"},
    {"SeaSceneDoor", "无尽大海", "噬月巨鲲", "enterFourthBossRoom", "useFourthPortal"},
}};
constexpr std::array<keys::IntKey, 4> kBossKeys = {keys::ScoIsDead, keys::ApeIsDead, keys::DarIsDead, keys::KunIsDead};

// Does not check r: callers must pass 0 to 3, as Enter does after its range test. The result may
// be null.
GameObject* RealmRoot(SceneCtrl& sc, int r) {
  Handle<GameObject>* realms[] = {&sc.DesertScene, &sc.ForestScene, &sc.VolcanoScene, &sc.SeaScene};
  return realms[r]->Get();
}

GameObject* MainPortal(SceneCtrl& sc, int r) {
  Handle<GameObject>* doors[] = {&sc.DesertSceneDoor, &sc.ForestSceneDoor, &sc.VolcanoSceneDoor, &sc.SeaSceneDoor};
  return doors[r]->Get();
}

// The player's root goes to the arrival point; the body under it keeps no offset.
void PlacePlayer(SceneCtrl& sc, const Transform& at) {
  GameObject* root = sc.Player.Get();
  if (!root) return;
  root->transform().SetPosition(at.position());
  root->transform().SetRotation(at.rotation());
  if (PlayerCtrl* pc = PlayerCtrl::Instance()) {
    // When the controller sits on the root itself, zeroing its local position would undo the
    // placement just made.
    if (&pc->transform() != &root->transform()) {
      pc->transform().SetLocalPosition(glm::vec3(0));
      pc->transform().SetLocalRotation(at.rotation());
    }
    // Drops the fall speed built up before the teleport, so it isn't carried to the arrival point.
    pc->_verticalVelocity = 0;
  }
  // Hands the new position to physics at once, so queries before its next step don't still find
  // the player at the door.
  Physics::SyncTransforms();
}

}  // namespace

// Matches the whole name: "ForestSceneDoor" gives 1, a name outside the table -1.
int BossDoor::RealmOf(const std::string& doorName) {
  for (size_t i = 0; i < kRealms.size(); ++i)
    if (doorName == kRealms[i].door) return int(i);
  return -1;
}

void BossDoor::OnTriggerEnter(Collider& other) {
  if (!other.gameObject()->CompareTag("Player")) return;
  const std::string& name = gameObject()->name;
  int r = RealmOf(name);
  // Stored at the touch, before the player confirms, since Enter reads it back. Names outside the
  // table write nothing, so SceneId still holds the realm's number when Return needs it.
  if (r >= 0) Write(keys::SceneId, r);
  MusicManager::PlaySound(Sound::PortalSweep);
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  Handle<BossDoor> self(this);
  if (name == kRealmExit) {
    gm->ShowBossTipPanel(true, "是否返回蛮荒大陆？", [self] {
      if (BossDoor* d = self.Get()) d->Return();
    }, "Boss挑战");
  } else if (r >= 0) {
    // "ForestSceneDoor" asks "是否进入旷野森林挑战Boss齐天巨猿?".
    std::string message = std::string("是否进入") + kRealms[size_t(r)].realmName + "挑战Boss" + kRealms[size_t(r)].bossName + "?";
    gm->ShowBossTipPanel(true, message, [self] {
      if (BossDoor* d = self.Get()) d->Enter();
    }, "Boss挑战");
  }
}

void BossDoor::ShowEffect() {
  if (Animator* a = animator.Get()) a->CrossFade("Chuansng", 0);
  MyTools::SetActive(Effect.Get(), true);
  if (PlayerCtrl* pc = PlayerCtrl::Instance()) pc->canMove = false;
  MusicManager::PlaySound(Sound::TeleportDive);
}

void BossDoor::InitScene(bool IsBack) {
  MyTools::SetActive(Effect.Get(), false);
  if (SceneCtrl* sc = SceneCtrl::Instance()) sc->InitScene(IsBack);
}

// The confirmation closes once answered.
static void CloseConfirmation() {
  if (GameManager* gm = GameManager::Instance()) gm->ShowBossTipPanel(false, "", nullptr, "Boss挑战");
}

// Marks the boss room and starts the effect at once, but moves the player 3 s later. Door and
// scene controller are looked up again then, and the move is dropped if either is gone.
void BossDoor::Enter() {
  CloseConfirmation();
  Write(keys::InBossRoom, 1);
  ShowEffect();
  Handle<BossDoor> self(this);
  TimeManager::DelayCallBack(3, [self] {
    BossDoor* d = self.Get();
    SceneCtrl* sc = SceneCtrl::Instance();
    if (!d || !sc) return;
    d->InitScene(false);
    MusicManager::PlaySound(Sound::ConfirmTwoTone);
    int r = Read(keys::SceneId);
    if (r >= 0 && r <= 3) {
      // The realm is switched on before the player is put into it, so its ground is there on
      // arrival.
      MyTools::SetActive(RealmRoot(*sc, r), true);
      if (GameObject* born = d->BornPoint.Get()) PlacePlayer(*sc, born->transform());
      Analytics::Event(kRealms[size_t(r)].enterEvent);
      // Realm 3, 无尽大海, gets its own sky a second after arrival; Return sets sky 0 again.
      if (r == 3) TimeManager::DelayCallBack(1, [] {
          if (SceneCtrl* s = SceneCtrl::Instance()) s->SetSky(1);
        });
    }
    // Counted from the arrival, so the boss music starts about 6 s after the confirmation.
    TimeManager::DelayCallBack(3, [] { MusicManager::PlayMusic(Music::BossRealmTheme); });
  });
}

void BossDoor::Return() {
  CloseConfirmation();
  Write(keys::InBossRoom, 0);
  ShowEffect();
  Handle<BossDoor> self(this);
  TimeManager::DelayCallBack(3, [self] {
    // Comes before the null checks, so the world music returns even if the door is gone by now.
    MusicManager::PlayMusic(Music::WorldTheme);
    BossDoor* d = self.Get();
    SceneCtrl* sc = SceneCtrl::Instance();
    if (!d || !sc) return;
    d->InitScene(true);
    sc->SetSky(0);
    MusicManager::PlaySound(Sound::ConfirmTwoTone);
    int r = Read(keys::SceneId);
    // SceneId is a stored number, so it is checked before it indexes the tables below.
    if (r < 0 || r > 3) return;
    if (GameObject* born = d->BornPoint.Get()) PlacePlayer(*sc, born->transform());
    // Runs about 5 s after the confirmation, with r copied so that a later change of SceneId
    // doesn't matter.
    TimeManager::DelayCallBack(2, [r] {
      SceneCtrl* sc = SceneCtrl::Instance();
      if (!sc) return;
      // A boss key of 1 removes that realm's door from the main world; otherwise the door stays
      // for another try.
      if (Read(kBossKeys[size_t(r)]) == 1) MyTools::SetActive(MainPortal(*sc, r), false);
      Analytics::Event(kRealms[size_t(r)].returnEvent);
    });
  });
}

}  // namespace yishou
