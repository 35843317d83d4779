// The enumerations that index and tag the content tables (enemy kinds,
// temperaments, effects, card rarities, edible items, skill elements), with
// name <-> value helpers: content files spell members by name ("巨鲲",
// "ActiveAtk"), so a renumbered enum never silently shifts the data.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/Content.h"

namespace yishou {

// The first four are the bosses; entry k of the enemy table describes kind k.
enum class EnemyType : int {
  巨蝎 = 0, 血猿, 火龙, 巨鲲, 鸡, 爪蛙, 寄居蟹, 花蟹, 红巨甲虫, 牛, 豺狼, 仙羊,
  鸡蛇兽, 猪刚鬣, 白鵺, 举父, 巨甲虫, 麒麟, 厉诡, 山蟹, 蛊雕, 白虎, 合枳, 玄武,
  猛犸, 鳍牛, 金乌, 朱雀, 青龙, 精卫, 盘瓠, 翼虎, 狡, 讙, 当康, 白泽,
};
inline constexpr int kEnemyTypeCount = 36;
inline constexpr int kBossCount = 4;

enum class EnemyAtkType : int { DoNo = 0, ActiveAtk = 1, PassiveAtk = 2 };
enum class EffectType : int { Blood = 0, HatchEgg = 1, LvUp = 2, BigUping = 3, BigUpOver = 4 };
inline constexpr int kEffectTypeCount = 5;
enum class CardType : int { 普通 = 0, 稀有 = 1, 神话 = 2 };
enum class ItemType : int { 血龙果 = 0, 雪莲 = 1 };
enum class SkillType : int { Fire = 0, Poisonous = 1, Stone = 2 };

// Member names by value, for each enumeration above.
template <class E> struct EnumNames;
template <> struct EnumNames<EnemyType> {
  static constexpr const char* kind = "enemy kind";
  static constexpr std::array<std::string_view, kEnemyTypeCount> names = {
      "巨蝎", "血猿", "火龙", "巨鲲", "鸡", "爪蛙", "寄居蟹", "花蟹", "红巨甲虫", "牛", "豺狼", "仙羊",
      "鸡蛇兽", "猪刚鬣", "白鵺", "举父", "巨甲虫", "麒麟", "厉诡", "山蟹", "蛊雕", "白虎", "合枳", "玄武",
      "猛犸", "鳍牛", "金乌", "朱雀", "青龙", "精卫", "盘瓠", "翼虎", "狡", "讙", "当康", "白泽"};
};
template <> struct EnumNames<EnemyAtkType> {
  static constexpr const char* kind = "temperament";
  static constexpr std::array<std::string_view, 3> names = {"DoNo", "ActiveAtk", "PassiveAtk"};
};
template <> struct EnumNames<EffectType> {
  static constexpr const char* kind = "effect";
  static constexpr std::array<std::string_view, kEffectTypeCount> names = {"Blood", "HatchEgg", "LvUp", "BigUping",
                                                                           "BigUpOver"};
};
template <> struct EnumNames<CardType> {
  static constexpr const char* kind = "card rarity";
  static constexpr std::array<std::string_view, 3> names = {"普通", "稀有", "神话"};
};
template <> struct EnumNames<ItemType> {
  static constexpr const char* kind = "item";
  static constexpr std::array<std::string_view, 2> names = {"血龙果", "雪莲"};
};
template <> struct EnumNames<SkillType> {
  static constexpr const char* kind = "skill element";
  static constexpr std::array<std::string_view, 3> names = {"Fire", "Poisonous", "Stone"};
};

// Empty for a value outside the enumeration.
template <class E> std::string_view NameOf(E e) {
  const auto& n = EnumNames<E>::names;
  int i = int(e);
  return i >= 0 && size_t(i) < n.size() ? n[size_t(i)] : std::string_view{};
}
template <class E> std::optional<E> FromName(std::string_view name) {
  const auto& n = EnumNames<E>::names;
  for (size_t i = 0; i < n.size(); ++i) if (n[i] == name) return E(int(i));
  return std::nullopt;
}

// Reads a member name from a content entry; a missing field gives `def`
// when one is passed, an unknown name fails with the list of valid ones.
template <class E> E ReadEnum(const Fields& f, const char* field, std::optional<E> def = std::nullopt) {
  if (def && !f.Has(field)) return *def;
  std::string name = f.Text(field);
  if (auto e = FromName<E>(name)) return *e;
  std::string valid;
  for (auto n : EnumNames<E>::names) valid += (valid.empty() ? "" : ", ") + std::string(n);
  f.Fail(field, std::string("unknown ") + EnumNames<E>::kind + " \"" + name + "\" (one of " + valid + ")");
}

// Fails when the entry holds a field not in `known` (a misspelt optional
// field would otherwise fall back to its default without a word).
void RejectUnknownFields(const Fields& f, std::initializer_list<std::string_view> known);

}  // namespace yishou
