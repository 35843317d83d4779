/*
 * Switches a wheel cell's two effect groups on and off, skipping nodes whose handle is empty;
 * EffType::all touches both groups, and HideEffAni clears only the passing effects, 0.1 s after it
 * starts.
 */
#include "game/menus/RotaryCell.h"

namespace yishou {

namespace {
void ShowAll(const std::vector<Handle<GameObject>>& nodes, bool isShow) {
  for (const auto& h : nodes)
    if (GameObject* g = h.Get()) g->SetActive(isShow);
}
}  // namespace

void RotaryCell::ShowEff(EffType efftype, bool isShow) {
  if (efftype == EffType::turn || efftype == EffType::all) ShowAll(turnEff, isShow);
  if (efftype == EffType::select || efftype == EffType::all) ShowAll(seletEff, isShow);
}

void RotaryCell::HideAllEff() { ShowEff(EffType::all, false); }

Routine RotaryCell::HideEffAni() {
  co_await Wait(0.1);
  ShowAll(turnEff, false);
}

}  // namespace yishou
