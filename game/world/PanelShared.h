// What the two boss panels share: analytics names, unlock levels, boss keys,
// their colours and pictures, and two small widget helpers.
#pragma once
#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/SpriteFactory.h"
#include "engine/ui/Widgets.h"
#include "game/data/ContentTypes.h"
#include "game/data/PrefKeys.h"
#include "game/host/ADManager.h"
#include "game/services/Analytics.h"

namespace yishou::boss_panels {

inline constexpr const char* kClickEvents[4] = {"firstClickBossChallenge", "secondClickBossChallenge",
                                                "thirdClickBossChallenge", "fourthClickBossChallenge"};
inline constexpr int kUnlockLevel[4] = {10, 20, 30, 40};
inline constexpr keys::IntKey kBossKeys[4] = {keys::ScoIsDead, keys::ApeIsDead, keys::DarIsDead, keys::KunIsDead};
inline constexpr glm::vec4 kCard{0.16f, 0.12f, 0.1f, 0.96f};
inline constexpr glm::vec4 kGold{1, 0.86f, 0.45f, 1};

// The boss of realm `index` standing, rendered from its own model.
inline std::string BossIconName(int index) {
  return "BigIcon/" + std::string(NameOf(EnemyType(std::clamp(index, 0, 3))));
}

inline std::array<SpritePtr, 4> BossIcons() {
  std::array<SpritePtr, 4> out;
  for (int i = 0; i < 4; ++i) out[size_t(i)] = ui::SpriteFactory::Get(BossIconName(i));
  return out;
}

inline void FadeImage(const Handle<ui::Image>& h, float alpha, float seconds) {
  ui::Image* img = h.Get();
  if (!img) return;
  Tween::To([h] { return h ? h->color.a : 0.f; }, [h](float a) {
    if (ui::Image* i = h.Get()) i->color.a = a;
  }, alpha, seconds).SetTarget(img);
}

// Makes `btn` run `fn` only, replacing whatever it ran before.
inline void OnlyAction(const Handle<ui::Button>& btn, std::function<void()> fn) {
  if (ui::Button* b = btn.Get()) {
    b->onClick.RemoveAllListeners();
    if (fn) b->onClick.AddListener(std::move(fn));
  }
}

}  // namespace yishou::boss_panels
