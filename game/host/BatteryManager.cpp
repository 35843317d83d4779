/*
 * Measures the frame rate and battery state and formats them as text lines for an overlay. Start
 * sets the frame cap and takes the first battery reading, Update counts frames and refreshes the
 * figures, and Lines formats what those two stored without measuring anything. Power::Read turns
 * the kernel's micro-units into volts, mA and mAh.
 */
#include "game/host/BatteryManager.h"

#include <cstdio>
#include <fstream>

#include "engine/core/Time.h"
#include "engine/render/Screen.h"

namespace yishou {

namespace {
// A missing file and one that does not begin with a number both give nothing, so callers can fall
// through to another file.
std::optional<double> ReadNumber(const std::filesystem::path& file) {
  std::ifstream in(file);
  double v = 0;
  if (in >> v) return v;
  return std::nullopt;
}

std::string Text(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string s;
  std::getline(in, s);
  return s;
}
}  // namespace

std::optional<BatteryReading> Power::Read() {
  std::error_code ec;
  // With the error_code form a missing folder gives an empty range rather than an exception, and
  // the function returns nothing.
  for (const auto& dir : std::filesystem::directory_iterator(root, ec)) {
    if (Text(dir.path() / "type") != "Battery") continue;
    BatteryReading r;
    // Read first because the energy and power fallbacks divide by it. At 12.5 V, 50000000 µWh
    // becomes 50000 mWh and then 4000 mAh; without a voltage those fallbacks are skipped and the
    // fields stay 0.
    const auto volts = ReadNumber(dir.path() / "voltage_now");  // µV
    r.voltage = volts ? float(*volts / 1e6) : 0.f;
    // Full charge in µAh, or in µWh on batteries that count energy.
    if (auto full = ReadNumber(dir.path() / "charge_full")) r.capacity = int(ToMA(*full));
    else if (auto energy = ReadNumber(dir.path() / "energy_full"); energy && r.voltage > 0)
      r.capacity = int(*energy / 1e3 / r.voltage);
    // The sign is dropped, so -1500000 µA reads as 1500 mA.
    if (auto current = ReadNumber(dir.path() / "current_now")) r.electricity = ToMA(std::abs(*current));
    else if (auto power = ReadNumber(dir.path() / "power_now"); power && r.voltage > 0)
      r.electricity = float(std::abs(*power) / 1e3 / r.voltage);
    return r;
  }
  return std::nullopt;
}

void BatteryManager::Start() {
  Application::targetFrameRate = BuildConfig::islockFPS ? BuildConfig::frameCap : -1;
  m_LastUpdateShowTime = float(Time::realtimeSinceStartup);
  if (!BuildConfig::isRelease) battery = Power::Read();
}

void BatteryManager::Update() {
  if (BuildConfig::isRelease) return;
  ++m_FrameUpdate;
  const float now = float(Time::realtimeSinceStartup);
  if (now - m_LastUpdateShowTime >= m_UpdateShowDeltaTime) {
    // Averages over the elapsed window: 6 frames in 0.1 seconds give 60.
    m_FPS = int(float(m_FrameUpdate) / (now - m_LastUpdateShowTime));
    m_FrameUpdate = 0;
    m_LastUpdateShowTime = now;
  }
  if (Time::time - t > 1) {
    t = float(Time::time);
    // Once a reading finds no battery, this stops looking for one.
    if (battery) {
      battery = Power::Read();
      if (battery) e = battery->electricity;
    }
  }
}

std::vector<std::string> BatteryManager::Lines() const {
  if (BuildConfig::isRelease) return {};
  std::vector<std::string> out;
  if (!total.empty()) out.push_back(total);
  out.push_back("FPS: " + std::to_string(m_FPS) + "Hz");
  if (!battery) {
    out.push_back("no battery");
    return out;
  }
  char line[64];
  out.push_back("容量: " + std::to_string(battery->capacity) + "mA");
  std::snprintf(line, sizeof line, "电压: %.3gV", battery->voltage);
  out.push_back(line);
  std::snprintf(line, sizeof line, "电流: %.0fmA", e);
  out.push_back(line);
  // mA times V gives mW: 1000 mA at 12 V is 12000. Below, 4000 mAh at 1000 mA gives 4.00 hours.
  out.push_back("功率: " + std::to_string(int(e * battery->voltage)) + "mW");
  // With nothing drawn the run time is unbounded: say so rather than divide by zero.
  if (e > 0) std::snprintf(line, sizeof line, "时长: %.2fh", double(battery->capacity) / double(e));
  else std::snprintf(line, sizeof line, "时长: -");
  out.push_back(line);
  return out;
}

}  // namespace yishou
