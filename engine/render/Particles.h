// A small particle system: soft round puffs that face the camera, spawned
// in a burst and at a rate, moved by speed, gravity, drag and a swirl, and
// fading and shrinking over their lives. Each system keeps a fixed pool
// (sized when it starts playing, never grown in the loop) and draws all its
// puffs as one mesh with one material, rebuilt each frame in the object's
// own space. Its random numbers are its own, so a seeded game plays the
// same whether or not anything is drawn. Used for dust, blood sparks, the
// eat burst, level-up and growth glows, the bosses' skills and the claws.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace yishou {

class MeshRenderer;

struct ParticleLook {
  int burst = 12;               // puffs at once when it starts
  float rate = 0;               // more a second while it plays
  float duration = 0;           // seconds the rate runs (0: the burst only)
  glm::vec2 life{0.4f, 0.8f};   // seconds, drawn between the two
  glm::vec2 speed{1, 3};        // metres a second
  glm::vec3 direction{0, 1, 0};
  float spread = 60;            // cone half-angle round the direction, degrees
  float radius = 0.2f;          // where they start: a ball this size round the object
  float gravity = 0;            // times 9.81 m/s² downward; negative floats up
  float drag = 0;               // share of speed lost a second
  float swirl = 0;              // metres a second round the object's up axis
  glm::vec2 size{0.25f, 0.05f}; // puff radius at birth and at death
  glm::vec4 colorStart{1}, colorEnd{1, 1, 1, 0};
  bool additive = false;        // glows add light (fire, sparks); otherwise they cover (smoke, dust)
};

// Reads a look from JSON; every fault is one message naming `source` and the
// field, and that field keeps its default.
ParticleLook ParseParticleLook(const nlohmann::json& j, std::string_view source, std::vector<std::string>& errors);

class ParticleSystem : public Component {
 public:
  static constexpr const char* kTypeName = "ParticleSystem";
  ParticleLook look;
  bool playOnAwake = true;
  // The quality preset's share of every count (1 draws all, 0 none).
  static inline float budget = 1;

  void Play();
  void Emit(int count);
  // Room for `count` living puffs, for a system fed by Emit alone (outside the loop).
  void Reserve(size_t count) {
    if (pool_.size() < count) pool_.resize(count);
  }
  void Stop() { emitting_ = false; }
  size_t aliveCount() const { return alive_; }
  size_t capacity() const { return pool_.size(); }
  bool playing() const { return emitting_ || alive_ > 0 || pendingBurst_ > 0; }
  // One step of `dt` seconds (LateUpdate runs it with the frame's time).
  void Simulate(float dt);
  const MeshPtr& mesh() const { return mesh_; }

  void Awake() override;
  void OnEnable() override;  // plays when playOnAwake (and not already playing)
  void LateUpdate() override;

 private:
  struct Particle {
    glm::vec3 position, velocity;
    float age, life;
  };
  float Random01();
  void Spawn(Particle& p);
  void BuildMesh();
  std::vector<Particle> pool_;
  size_t alive_ = 0;
  int pendingBurst_ = 0;
  bool emitting_ = false;
  float playedFor_ = 0, owed_ = 0;
  uint32_t rng_ = 0;
  MeshPtr mesh_;
  MaterialPtr material_;
  MeshRenderer* renderer_ = nullptr;
};

}  // namespace yishou
