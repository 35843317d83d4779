#include "game/world/LoadingPanel.h"

#include "engine/core/Random.h"
#include "game/data/OtherSetting.h"

namespace yishou {

void LoadingPanel::OnEnable() {
  const OtherSetting& s = OtherSetting::Instance();
  // Two independent draws; an empty list leaves its text as it was.
  if (ui::Text* t = title.Get(); t && !s.Stories.empty())
    t->text = s.Stories[Random::Range(0, int(s.Stories.size()))];
  if (ui::Text* t = tip.Get(); t && !s.Tips.empty())
    t->text = "Tips:" + s.Tips[Random::Range(0, int(s.Tips.size()))];
}

}  // namespace yishou
