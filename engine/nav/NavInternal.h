// Private to engine/nav: the live Detour objects shared by NavMesh, NavSystem
// and NavMeshAgent, the tile build and the cache file. Not for other folders.
#pragma once
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavSystem.h"

namespace yishou {

class NavMeshAgent;

namespace navdetail {

struct TileBlob {
  int x = 0, y = 0;
  std::vector<unsigned char> data;  // dtCreateNavMeshData output
};

// What a build or a cache load yields, before it goes live.
struct BuiltMesh {
  dtNavMeshParams params{};
  std::vector<TileBlob> tiles;
  int polygons = 0;
};

struct State {
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;  // main-thread queries (sample, path, agent orders)
  dtCrowd* crowd = nullptr;
  dtQueryFilter filter;
  int polygons = 0;
  NavCrowdSettings crowdSettings;
  std::vector<NavMeshAgent*> agents;  // enabled agents; each knows its index
  std::vector<NavMeshAgent*> stepping;  // in the crowd this step, in registry order
  bool hasFocus = false;
  glm::vec3 focus{0};
  float focusRadius = std::numeric_limits<float>::infinity();
  HookHandle hook;  // the crowd step, replaced by each install
  bool warnedFull = false;
  int inCrowd = 0;  // agents holding a crowd slot
  int crowdCapacity = 0;  // slots of the live crowd: grows by doubling up to crowdSettings.maxAgents
};
State& S();

// Input checks; empty string when the input can be built.
std::string Validate(const NavBuildInput& in);
// Recast over tiles on settings.buildThreads threads; error text on failure.
std::string BuildTiles(const NavBuildInput& in, BuiltMesh& out);
// Makes a dtNavMesh of the tiles; nullptr and error text on failure.
dtNavMesh* CreateMesh(const BuiltMesh& built, std::string& error);

// Cache file: magic, version, input hash, payload size and checksum.
uint64_t Hash64(const void* data, size_t bytes, uint64_t seed);
std::filesystem::path CacheFile(const std::filesystem::path& dir, uint64_t inputHash);
// False with the reason when the file is missing, damaged or for other input.
bool LoadCache(const std::filesystem::path& file, uint64_t inputHash, BuiltMesh& out, std::string& why);
bool SaveCache(const std::filesystem::path& file, uint64_t inputHash, const BuiltMesh& built, std::string& why);

// Crowd lifetime, called when the mesh or the crowd settings change.
void RecreateCrowd();
void DestroyCrowd();
// The first size of a crowd: dtCrowd walks every slot each step, so a crowd
// starts small and grows with the agents near the player.
constexpr int kFirstCrowdCapacity = 128;

inline const float* V(const glm::vec3& v) { return &v.x; }
inline glm::vec3 G(const float* p) { return {p[0], p[1], p[2]}; }

// Low-quality avoidance: a few samples per agent, which a large crowd needs.
inline void UseLowQualityAvoidance(dtCrowd* crowd) {
  dtObstacleAvoidanceParams p = *crowd->getObstacleAvoidanceParams(0);
  p.velBias = 0.5f;
  p.adaptiveDivs = 5;
  p.adaptiveRings = 2;
  p.adaptiveDepth = 1;
  crowd->setObstacleAvoidanceParams(0, &p);
}

}  // namespace navdetail
}  // namespace yishou

namespace yishou {

// Crowd-side operations on an agent, shared by NavMeshAgent and NavSystem.
struct NavAgentOps {
  // Snaps the agent near `ground` onto the mesh and into the crowd (or parks
  // it when out of focus); off the mesh when nothing is near. Sets the
  // transform to the snapped point when `snapTransform`.
  static void Place(NavMeshAgent& a, const glm::vec3& ground, bool snapTransform);
  static bool AddToCrowd(NavMeshAgent& a, const glm::vec3& ground);
  static void Release(NavMeshAgent& a);
  static void Detach(NavMeshAgent& a);  // the crowd is going away
  static void Park(NavMeshAgent& a);
  static void PushParams(NavMeshAgent& a);
  // Plans to the agent's destination; `ref` when the caller already has its polygon.
  static void RequestTarget(NavMeshAgent& a, dtPolyRef ref = 0);
  static dtCrowdAgent* Agent(const NavMeshAgent& a);
  // After a crowd update: arrival, transform and rotation.
  static void AfterStep(NavMeshAgent& a, float dt);
  // Before it: a transform moved from outside warps the agent.
  static void CheckExternalMove(NavMeshAgent& a);
  static void WriteTransform(NavMeshAgent& a, const glm::vec3& ground);
  static glm::vec3 Ground(const NavMeshAgent& a);  // transform minus baseOffset
  static bool InFocus(const glm::vec3& p, float extra);
  // A crowd twice the size (up to maxAgents) with every agent moved over,
  // velocity and orders kept; false when it is at maxAgents already.
  static bool GrowCrowd();
  // In focus (within `extra` more) and not stopped-and-released.
  static bool WantsSlot(const NavMeshAgent& a, const glm::vec3& ground, float extra);
  // Stopped and released: no slot wherever it stands (checked before its ground is read).
  static bool StoppedOut(const NavMeshAgent& a);
};

}  // namespace yishou
