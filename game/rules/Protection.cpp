/*
 * Keeps the list of reasons the beast is protected right now; protection is active while the list
 * holds at least one grant. A caller either keeps a token and ends that one grant, leaving
 * overlapping ones in force, or holds and ends by reason. The list is shared by the whole program
 * and lives in memory only.
 */
#include "game/rules/Protection.h"

#include <algorithm>

namespace yishou::rules {
namespace {

struct Grant {
  Protection::Token token;
  Guard why;
};

// A handful of grants live at once: a flat list beats a map.
std::vector<Grant>& Living() {
  static std::vector<Grant> g;
  return g;
}

// Never reused, so a token kept past a Clear cannot end a later grant.
Protection::Token& LastToken() {
  static Protection::Token t = 0;
  return t;
}

}  // namespace

const char* GuardName(Guard g) {
  switch (g) {
    case Guard::Skill: return "skill";
    case Guard::Death: return "death";
    case Guard::Revive: return "revive";
    case Guard::Landing: return "landing";
    case Guard::Video: return "video";
    case Guard::Growth: return "growth";
    case Guard::Equip: return "equip";
    case Guard::Shield: return "shield";
    case Guard::LevelUp: return "levelUp";
    case Guard::BossList: return "bossList";
    case Guard::Guide: return "guide";
    case Guard::Offer: return "offer";
    case Guard::Pause: return "pause";
    case Guard::Debug: return "debug";
  }
  return "?";
}

Protection::Token Protection::Grant(Guard why) {
  const Token t = ++LastToken();
  Living().push_back({t, why});
  return t;
}

// Repeated calls add nothing while the slot's grant lives, even with another `why`; a slot whose
// grant EndAll, EndAllBut or Clear removed gets a new one.
void Protection::Hold(Token& slot, Guard why) {
  if (!Alive(slot)) slot = Grant(why);
}

// The token is dropped here, so a grant made this way ends by its reason or through Clear.
void Protection::Hold(Guard why) {
  if (!Holds(why)) Grant(why);
}

void Protection::End(Token& slot) {
  if (slot == 0) return;
  auto& l = Living();
  l.erase(std::remove_if(l.begin(), l.end(), [&](const auto& g) { return g.token == slot; }), l.end());
  // Zeroed so that a second End returns early and a later Hold on the slot grants afresh.
  slot = 0;
}

void Protection::EndAll(Guard why) {
  auto& l = Living();
  l.erase(std::remove_if(l.begin(), l.end(), [&](const auto& g) { return g.why == why; }), l.end());
}

void Protection::EndAllBut(Guard keep) {
  auto& l = Living();
  l.erase(std::remove_if(l.begin(), l.end(), [&](const auto& g) { return g.why != keep; }), l.end());
}

void Protection::Clear() { Living().clear(); }

bool Protection::Active() { return !Living().empty(); }

bool Protection::Holds(Guard why) {
  for (const auto& g : Living())
    if (g.why == why) return true;
  return false;
}

bool Protection::Alive(Token token) {
  // The first token is 1, which leaves 0 free to mean an empty slot.
  if (token == 0) return false;
  for (const auto& g : Living())
    if (g.token == token) return true;
  return false;
}

std::vector<std::string> Protection::Names() {
  std::vector<std::string> out;
  for (const auto& g : Living()) out.push_back(GuardName(g.why));
  return out;
}

}  // namespace yishou::rules
