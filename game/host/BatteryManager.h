// The developer overlay's figures: the frame rate, the last scene load time
// and, where the machine has a battery, its capacity, voltage, current,
// power and run time. On the desktop `Power` reads the kernel's power-supply
// files (/sys/class/power_supply/BAT*); without a battery it says so.
// Release builds measure and show nothing. The frame-rate cap is set at
// start in every build.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/data/SharedTools.h"
#include "game/host/BuildConfig.h"

namespace yishou {

// One reading of a battery.
struct BatteryReading {
  int capacity = 0;      // mAh of a full battery
  float voltage = 0;     // V
  float electricity = 0; // mA drawn (or charging), as the kernel reports it
};

struct Power {
  // Where the kernel's power-supply folders live (tests point it at a fixture).
  static inline std::filesystem::path root = "/sys/class/power_supply";
  // Values below 10000 are mA; larger ones are µA.
  static float ToMA(double maOrua) { return maOrua < 10000 ? float(maOrua) : float(maOrua / 1000); }
  // The first battery under `root`, or nothing when there is none.
  static std::optional<BatteryReading> Read();
};

class BatteryManager : public MonoSigleton<BatteryManager> {
 public:
  static constexpr const char* kTypeName = "BatteryManager";
  float m_LastUpdateShowTime = 0;
  float m_UpdateShowDeltaTime = 0.1f;
  int m_FrameUpdate = 0;
  int m_FPS = 0;
  float e = 0;          // mA
  std::string total;    // the load time shown, told by the scene loader after each load
  float t = 0;          // game time of the last battery reading
  std::optional<BatteryReading> battery;

  void Start() override;
  void Update() override;
  // The overlay's lines, top to bottom; empty in release builds.
  std::vector<std::string> Lines() const;
};

}  // namespace yishou
