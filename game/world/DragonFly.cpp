// The dragon's flight and warning, the claws and the divine egg.
#include "game/world/DragonFly.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/events/EventBus.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tween.h"
#include "game/data/Events.h"
#include "game/data/SharedTools.h"
#include "game/host/ADManager.h"
#include "game/services/Analytics.h"
#include "game/services/TipLine.h"
#include "game/services/MusicManager.h"
#include "game/player/CameraCtrl.h"
#include "game/player/PlayerCtrl.h"
#include "game/world/GameManager.h"

namespace yishou {

// ---------------------------------------------------------------------------
// [SECTION] The dragon's flight and the warning banner

void DragonFly::Start() {
  MyTools::SetActive(DragonWarning ? DragonWarning->gameObject() : nullptr, false);
  MyTools::SetActive(Dragon.Get(), false);
  for (auto& p : LinePos)
    if (GameObject* g = p.Get()) posList.push_back(g->transform().position());
  Handle<DragonFly> self(this);
  subscriptions_ += EventBus::On<ev::BossComingEvent>([self] {
    if (DragonFly* d = self.Get()) d->BossComing();
  });
  subscriptions_ += EventBus::On<ev::EggComingEvent>([self] {
    if (DragonFly* d = self.Get()) d->EggComing();
  });
}

namespace {

void SetWarningAlpha(const Handle<ui::Image>& h, float a) {
  if (ui::Image* i = h.Get()) i->color.a = a;
}

Tween FadeWarning(const Handle<ui::Image>& h, float to, float seconds) {
  // The getter supplies the current alpha, so each fade goes on from where the last one stopped.
  // If the image goes away mid-fade, the getter gives 0 and the setter does nothing.
  return Tween::To([h] { return h ? h->color.a : 0.f; }, [h](float a) { SetWarningAlpha(h, a); }, to, seconds)
      .SetEase(Ease::Linear)
      .SetTarget(h.Get());
}

void ShowWarning(const Handle<ui::Image>& h, const SpritePtr& sprite) {
  ui::Image* i = h.Get();
  if (!i) return;
  // Picture and alpha are set before activation, so the previous banner cannot flash up for a
  // frame.
  i->sprite = sprite;
  i->color.a = 0;  // every warning fades in from transparent
  i->gameObject()->SetActive(true);
}

void HideWarning(const Handle<ui::Image>& h) {
  SetWarningAlpha(h, 0);
  if (ui::Image* i = h.Get()) i->gameObject()->SetActive(false);
}

}  // namespace

namespace {
// (to, seconds, alarm first) for each step; each starts when the last ends.
struct BlinkStep {
  float to, seconds;
  bool alarm;
};
constexpr BlinkStep kBlinkSteps[] = {{1, 1, false}, {0, 0.7f, true}, {1, 0.7f, false},
                                     {0, 0.7f, true}, {1, 0.7f, false}, {0, 1, true}};
}  // namespace

// Each step's tween holds the next step: nothing refers to itself, so a
// sequence cut short (the world unloads, the game quits) frees itself.
void DragonFly::Blink(std::function<void()> done, size_t step) {
  if (step == std::size(kBlinkSteps)) {
    done();
    return;
  }
  if (kBlinkSteps[step].alarm) MusicManager::PlaySound(Sound::AlarmBeep);
  Handle<DragonFly> self(this);
  FadeWarning(DragonWarning, kBlinkSteps[step].to, kBlinkSteps[step].seconds)
      .OnComplete([self, done = std::move(done), step] {
        if (DragonFly* d = self.Get()) d->Blink(done, step + 1);
      });
}

void DragonFly::BossComing() {
  if (GameObject* dragon = Dragon.Get(); dragon && !posList.empty()) {
    dragon->transform().SetPosition(posList.front());
    dragon->SetActive(true);
    Handle<GameObject> h(dragon);
    // The dragon turns itself into its course (Dragon); facing each straight
    // leg at once would snap it round at every waypoint.
    DOPath(dragon->transform(), posList, 60, {PathType::Linear, 10, false}).SetEase(Ease::Linear).OnComplete([h] {
      MyTools::SetActive(h.Get(), false);
    });
  }
  Handle<DragonFly> self(this);
  TimeManager::DelayCallBack(5, [self] {
    DragonFly* d = self.Get();
    if (!d) return;
    if (CameraCtrl* cam = CameraCtrl::Instance())
      if (VirtualCameraRig* rig = cam->VirtualCamera.Get()) rig->farClipPlane = 1000;
    ShowWarning(d->DragonWarning, d->sprites[0]);
    d->Blink([self] {
      DragonFly* d = self.Get();
      if (!d) return;
      Analytics::Event("20secondsAfterFirstGragonAttack");
      EventBus::Publish(ev::BossComing{});
      HideWarning(d->DragonWarning);
      MusicManager::PlayMusic(Music::DragonAttack);
    });
  });
}

void DragonFly::EggComing() {
  Handle<DragonFly> self(this);
  TimeManager::DelayCallBack(5, [self] {
    DragonFly* d = self.Get();
    if (!d) return;
    ShowWarning(d->DragonWarning, d->sprites[1]);
    d->Blink([self] {
      DragonFly* d = self.Get();
      if (!d) return;
      EventBus::Publish(ev::EggComing{});
      HideWarning(d->DragonWarning);
      TipLine::Tip("天降<color=#ffff00>神蛋</color>,吞噬可获得大量经验值!");
    });
  });
}

// ---------------------------------------------------------------------------
// [SECTION] Claws and the egg

void TrapsManager::Start() {
  Handle<TrapsManager> self(this);
  subscriptions_ += EventBus::On<ev::BossComing>([self] {
    if (TrapsManager* t = self.Get()) t->StartCoroutine(t->HandDown());
  });
  subscriptions_ += EventBus::On<ev::EggComing>([self] {
    if (TrapsManager* t = self.Get()) t->StartCoroutine(t->EggDown());
  });
}

Routine TrapsManager::HandDown() {
  for (;;) {
    // With the defaults, count 3 and rate 1.5, the claws appear at 1.5, 4.5 and 7.5 seconds, and
    // the routine ends at 9, when count is found to be 0.
    count -= 1;
    co_await Wait(rate);
    PlayerCtrl* pc = PlayerCtrl::Instance();
    if (pc && !Traps.empty()) {
      const PrefabPtr& claw = Traps[size_t(Random::Range(0, int(Traps.size())))];
      // The spot is taken from the player's position at this moment, RangY higher; the claw's
      // place is not updated here afterwards, so a moving player can leave it.
      glm::vec3 at = pc->transform().position() + glm::vec3(0, RangY, 0);
      if (GameObject* g = Instantiate(claw, at, Euler({0, -138, 0}))) {
        g->transform().SetLocalScale(glm::vec3(0));
        DOScale(g->transform(), 5.f, 2);
        Destroy(g, 6);
      }
    }
    co_await Wait(rate);
    // Fetched again after the wait, as the earlier pointer may no longer be valid. The test stands
    // at the end of the loop, so a pass is completed before death or the count can stop it.
    pc = PlayerCtrl::Instance();
    if (!pc || pc->isDie || count <= 0) co_return;
  }
}

Routine TrapsManager::EggDown() {
  co_await Wait(1);
  PlayerCtrl* pc = PlayerCtrl::Instance();
  if (!pc || Eggs.empty()) co_return;
  Transform& body = pc->transform();
  GameObject* root = body.parent() ? body.parent()->gameObject() : nullptr;
  // It lands beside the beast, in sight and in reach, not on it (a scaled
  // egg over the beast filled the whole view): a few metres off, past the
  // beast's own size, in a random direction.
  const float angle = Random::Range(0.f, 6.2831853f);
  const float away = 4 + 1.5f * std::max(body.localScale().x, 1.f) + Random::Range(-RangX, RangX);
  glm::vec3 local = body.localPosition() + glm::vec3(std::cos(angle) * away, RangY, std::sin(angle) * away);
  GameObject* egg = Instantiate(Eggs[size_t(Random::Range(0, int(Eggs.size())))], root);
  if (!egg) co_return;
  egg->transform().SetLocalPosition(local);
  egg->transform().SetLocalScale(glm::vec3(0));
  DOScale(egg->transform(), 10.f, 2);
}

}  // namespace yishou
