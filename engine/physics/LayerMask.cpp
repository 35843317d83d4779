// The layer name table.
#include "engine/physics/LayerMask.h"

#include <array>

#include "engine/core/Log.h"

namespace yishou {
namespace {
// Keeps one process-wide array of names, filled on first use, in which the index is the layer
// number and an empty string marks a free slot. Lookups by name scan it, and the GetMask overloads
// turn the indices found into bits.
std::array<std::string, LayerMask::kLayerCount>& Names() {
  static std::array<std::string, LayerMask::kLayerCount> names = [] {
    std::array<std::string, LayerMask::kLayerCount> n;
    n[0] = "Default"; n[1] = "TransparentFX"; n[2] = "Ignore Raycast"; n[4] = "Water"; n[5] = "UI";
    n[8] = "Terrain"; n[9] = "Player"; n[10] = "Enemy"; n[11] = "EnemyDie"; n[12] = "Egg"; n[13] = "EggDie";
    n[14] = "Item"; n[15] = "Boss";
    return n;
  }();
  return names;
}
}  // namespace

void LayerMask::ResetNames() {
  auto& n = Names();
  n = {};
  // Must match the list in Names(), or a reset would give different names from start-up.
  n[0] = "Default"; n[1] = "TransparentFX"; n[2] = "Ignore Raycast"; n[4] = "Water"; n[5] = "UI";
  n[8] = "Terrain"; n[9] = "Player"; n[10] = "Enemy"; n[11] = "EnemyDie"; n[12] = "Egg"; n[13] = "EggDie";
  n[14] = "Item"; n[15] = "Boss";
}

void LayerMask::SetLayerName(int layer, std::string name) {
  if (layer < 0 || layer >= kLayerCount) {
    Log::Warn("LayerMask::SetLayerName: layer {} is out of range 0..31; \"{}\" ignored", layer, name);
    return;
  }
  Names()[size_t(layer)] = std::move(name);
}

int LayerMask::NameToLayer(std::string_view name) {
  // Free slots hold empty strings, so without this check an empty name would match the first one,
  // layer 3 by default.
  if (name.empty()) return -1;
  auto& n = Names();
  // If two layers share a name, the lower index wins.
  for (int i = 0; i < kLayerCount; ++i) if (n[size_t(i)] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= kLayerCount) return {};
  return Names()[size_t(layer)];
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  uint32_t mask = 0;
  for (std::string_view s : names) {
    int l = NameToLayer(s);
    if (l < 0) Log::Warn("LayerMask::GetMask: no layer named \"{}\"", std::string(s));
    else mask |= 1u << l;
  }
  // "Player" and "Egg" give bits 9 and 12, so 4608; a mask with layer 31 comes out negative.
  return int(mask);
}

int LayerMask::GetMask(const std::vector<std::string>& names) {
  uint32_t mask = 0;
  for (const std::string& s : names) mask |= uint32_t(GetMask({std::string_view(s)}));
  return int(mask);
}

}  // namespace yishou
