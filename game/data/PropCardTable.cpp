/*
 * Reads the prop cards from JSON into three rarity pools and keeps one shared table. Load refuses
 * unknown fields, both at the top and in each card, before it reads values. Instance loads on
 * demand, and a reference it returned must not be used after Unload or SetInstance, which destroy
 * the table behind it.
 */
#include "game/data/PropCardTable.h"

#include <memory>

namespace yishou {

namespace {
std::unique_ptr<PropCardTable>& Held() {
  static std::unique_ptr<PropCardTable> t;
  return t;
}

// An absent bonus counts as 0 and skips the range check, so a misspelt name would pass as no
// bonus; ReadCard therefore rejects unknown fields first.
float Bonus(const Fields& f, const char* field, float lo, float hi) { return f.Has(field) ? f.FloatIn(field, lo, hi) : 0; }

CardInfo ReadCard(const Fields& f, CardType poolType) {
  RejectUnknownFields(f, {"cardName", "cardIcon", "cardDesc", "cardType", "addAtk", "addDef", "addHpMax", "addVolume",
                          "addSkillDamage", "reduceSkillCD", "addMoveSpeed", "addSkillLv"});
  CardInfo c;
  c.cardName = f.Text("cardName");
  if (c.cardName.empty()) f.Fail("cardName", "must not be empty");
  c.cardIcon = f.Text("cardIcon", "CardIcon/" + c.cardName);
  c.cardDesc = f.Text("cardDesc", "");
  // The pool's rarity is just the default: a card that states another keeps it, yet stays in the
  // pool that lists it.
  c.cardType = ReadEnum<CardType>(f, "cardType", poolType);
  c.addAtk = Bonus(f, "addAtk", 0, 5);
  c.addDef = Bonus(f, "addDef", 0, 5);
  c.addHpMax = Bonus(f, "addHpMax", 0, 5);
  c.addVolume = Bonus(f, "addVolume", 0, 2);
  c.addSkillDamage = Bonus(f, "addSkillDamage", 0, 5);
  // Cooldown falls by this fraction of the base: above 1 would make it negative.
  c.reduceSkillCD = Bonus(f, "reduceSkillCD", 0, 1);
  c.addMoveSpeed = Bonus(f, "addMoveSpeed", 0, 10);
  c.addSkillLv = Bonus(f, "addSkillLv", 0, 10);
  return c;
}

void ReadPool(const Fields& root, const char* name, CardType poolType, std::vector<CardInfo>& out) {
  const auto& arr = root.Array(name);
  for (size_t i = 0; i < arr.size(); ++i)
    out.push_back(ReadCard(root.Child(arr[i], std::string(name) + "[" + std::to_string(i) + "]"), poolType));
  // The panel draws one card from every pool.
  if (out.empty()) root.Fail(name, "needs at least one card");
}
}  // namespace

PropCardTable PropCardTable::Load(const std::string& file) {
  nlohmann::json doc = Content::LoadJson(file);
  Fields root(doc, file, "");
  RejectUnknownFields(root, {"NorCardPool", "RareCardPool", "BestCardPool"});
  PropCardTable t;
  ReadPool(root, "NorCardPool", CardType::普通, t.NorCardPool);
  ReadPool(root, "RareCardPool", CardType::稀有, t.RareCardPool);
  ReadPool(root, "BestCardPool", CardType::神话, t.BestCardPool);
  return t;
}

PropCardTable& PropCardTable::Instance() {
  // If Load throws, nothing is held and the next call tries again.
  if (!Held()) Held() = std::make_unique<PropCardTable>(Load());
  return *Held();
}
void PropCardTable::SetInstance(PropCardTable table) { Held() = std::make_unique<PropCardTable>(std::move(table)); }
void PropCardTable::Unload() { Held().reset(); }

}  // namespace yishou
