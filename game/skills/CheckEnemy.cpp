/*
 * Reacts to colliders entering, staying in and leaving a trigger sphere, and runs the growth show
 * when StartBigUp fires. Enter shows a head bar at once; Stay registers one enemy or boss through
 * isIn and stops regeneration if it is alive; Exit hides the remembered bar, clears isIn and lets
 * regeneration resume. GrowthSweep chains timed tweens on this object and at the same moment calls
 * AdsorbAllEnemy, which kills the enemies in range and drags them in. Delayed steps hold handles,
 * since their objects may be destroyed in the meantime.
 */
#include "game/skills/CheckEnemy.h"

#include "engine/core/GameObject.h"
#include "engine/events/EventBus.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tween.h"
#include "game/data/Events.h"
#include "game/data/OtherSetting.h"
#include "game/data/SharedTools.h"
#include "game/effects/Dissolve.h"
#include "game/enemies/BossAI.h"
#include "game/enemies/EnemyAi.h"
#include "game/player/CameraCtrl.h"
#include "game/player/PlayerCtrl.h"

namespace yishou {
namespace {

void SetRegeneration(bool on) {
  if (PlayerCtrl* pc = PlayerCtrl::Instance()) pc->isAutoRecive = on;
}

void EnemyBar(EnemyAi* ai, bool show) {
  if (ai) MyTools::SetActive(ai->hpPanel.Get(), show);
}

float BossHp(BossAI& boss) { return boss.currentEnemyInfo.hp; }
void BossBar(BossAI* boss, bool show) {
  if (boss) MyTools::SetActive(boss->hpPanel.Get(), show);
}

// The collider may sit on a child of the enemy, so the search climbs the parents; the result is
// null if none carries the component.
EnemyAi* EnemyOf(Collider& c) { return c.gameObject()->GetComponentInParent<EnemyAi>(); }
BossAI* BossOf(Collider& c) { return c.gameObject()->GetComponentInParent<yishou::BossAI>(); }

}  // namespace

void CheckEnemy::Start() {
  if (!sphereCollider) sphereCollider = GetComponent<SphereCollider>();
  // The sphere's reach comes from the tuning value and replaces whatever radius the collider had.
  if (SphereCollider* s = sphereCollider.Get()) s->radius = OtherSetting::Instance().CanSeeEnemy;
  Handle<CheckEnemy> self(this);
  subscriptions_ += EventBus::On<ev::StartBigUp>([self] {
    if (CheckEnemy* c = self.Get()) c->GrowthSweep();
  });
}

void CheckEnemy::OnTriggerEnter(Collider& other) {
  if (other.gameObject()->CompareTag("Enemy")) {
    EnemyAi* ai = EnemyOf(other);
    if (!ai) return;
    enemyAi = ai;
    EnemyBar(ai, ai->currentEnemyInfo.hp > 0);
  } else if (other.gameObject()->CompareTag("Boss")) {
    // The qualified name is needed because inside this class plain BossAI means the member handle,
    // not the type.
    yishou::BossAI* boss = BossOf(other);
    if (!boss) return;
    BossAI = boss;
    BossBar(boss, BossHp(*boss) > 0);
  }
}

void CheckEnemy::OnTriggerStay(Collider& other) {
  // isIn lets one registration through, so regeneration is switched off once and not on each
  // physics step. It also covers a crowd: when one of two enemies leaves, Exit clears isIn and
  // turns regeneration on, and the next Stay of the other, if alive, turns it off again.
  if (other.gameObject()->CompareTag("Enemy") && !isIn) {
    EnemyAi* ai = EnemyOf(other);
    if (!ai) return;
    isIn = true;
    enemyAi = ai;
    if (ai->currentEnemyInfo.hp <= 0) {
      EnemyBar(ai, false);
      return;
    }
    EnemyBar(ai, true);
    SetRegeneration(false);
  }
  if (other.gameObject()->CompareTag("Boss") && !isIn) {
    yishou::BossAI* boss = BossOf(other);
    if (!boss) return;
    isIn = true;
    BossAI = boss;
    if (BossHp(*boss) <= 0) {
      BossBar(boss, false);
      return;
    }
    BossBar(boss, true);
    SetRegeneration(false);
  }
}

void CheckEnemy::OnTriggerExit(Collider& other) {
  if (other.gameObject()->CompareTag("Enemy")) {
    EnemyBar(enemyAi.Get(), false);
    isIn = false;
    SetRegeneration(true);
  } else if (other.gameObject()->CompareTag("Boss")) {
    BossBar(BossAI.Get(), false);
    isIn = false;
    SetRegeneration(true);
  }
}

// ---------------------------------------------------------------------------
// Growth sweep

void CheckEnemy::GrowthSweep() {
  // The camera backs out for the show (a cub's 6 m to 7 m, and as much for any size).
  if (CameraCtrl* cam = CameraCtrl::Instance()) cam->GrowthPullOut();
  Transform& t = transform();
  DOLocalMoveY(t, 1, 1);
  DOLocalRotate(t, {0, 150, 0}, 1);
  Handle<CheckEnemy> self(this);
  // The 1.1 s wait lets the one-second rise and turn finish first. The four pulses then take 0.2 +
  // 0.2 + 0.3 + 0.3 = 1 s, so the widest starts about 2.1 s in, just after the two-second pull of
  // the enemies ends. With its 0.4 s, the two-second hold and the one-second return, the whole
  // show lasts about 5.5 s.
  TimeManager::DelayCallBack(1.1f, [self] {
    CheckEnemy* c = self.Get();
    if (!c) return;
    Transform& tr = c->transform();
    // Each pulse starts when the one before ends; the last, widest one
    // comes with the radial blur and the zoom.
    DOScale(tr, 1.1f, 0.2f).OnComplete([self] {
      if (!self) return;
      DOScale(self->transform(), 0.7f, 0.2f).OnComplete([self] {
        if (!self) return;
        DOScale(self->transform(), 1.4f, 0.3f).OnComplete([self] {
          if (!self) return;
          DOScale(self->transform(), 1.0f, 0.3f).OnComplete([self] {
            if (!self) return;
            CameraEffects::RadialBlur({0.52f, 0.48f}, 2, 0.25f);
            CameraEffects::Zoom({0.51f, 0.5f}, 2, 0.5f);
            DOScale(self->transform(), 1.8f, 0.4f).OnComplete([self] {
              TimeManager::DelayCallBack(2, [self] {
                if (!self) return;
                Transform& back = self->transform();
                // The camera adjusts only once the object is back down; this callback needs no
                // handle because it touches nothing but the camera.
                DOLocalMoveY(back, 0, 1).OnComplete([] {
                  if (CameraCtrl* cam = CameraCtrl::Instance()) cam->CameraAdjust();
                });
                DOLocalRotate(back, glm::vec3(0), 1);
                DOScale(back, 1.0f, 1);
              });
            });
          });
        });
      });
    });
  });
  // Runs at once, not after the chain above, so the enemies are already travelling while the
  // sphere rises.
  AdsorbAllEnemy();
}

void CheckEnemy::AdsorbAllEnemy() {
  const glm::vec3 centre = transform().position();
  // The meeting point is fixed here, 1.8 units along this object's up axis, and does not follow
  // later movement.
  const glm::vec3 pullTo = centre + 1.8f * transform().up();
  for (Collider* c : Physics::OverlapSphere(centre, kSweepRadius, LayerMask::GetMask({"Enemy"}))) {
    if (!c->gameObject()->CompareTag("Enemy")) continue;
    EnemyAi* ai = EnemyOf(*c);
    if (!ai) continue;
    if (ai->currentEnemyInfo.enemyType == EnemyType::巨鲲) return;  // the sea boss ends the sweep
    // An active agent would keep steering the enemy against the tween that moves it.
    if (NavMeshAgent* agent = ai->navMeshAgent.Get()) agent->SetEnabled(false);
    Handle<EnemyAi> target(ai);
    DOMove(ai->transform(), pullTo, 2).OnComplete([target] {
      EnemyAi* e = target.Get();
      if (!e) return;
      if (Dissolve* d = e->dissolve.Get()) d->FadeOut();
      e->gameObject()->SetActive(false);
    });
    EnemyBar(ai, false);
    // The strike lands now, while the body needs two seconds to arrive; the fade and deactivation
    // wait for the tween's end.
    rules::Strike(ai->Body(), {.source = rules::HitSource::Sweep, .exact = 99999.f});
  }
}

}  // namespace yishou
