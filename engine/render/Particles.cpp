// The particle pool, its motion and the camera-facing puffs it draws.
#include "engine/render/Particles.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include <glm/gtc/constants.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"

namespace yishou {

// ---------------------------------------------------------------------------
// [SECTION] Looks from JSON
// ---------------------------------------------------------------------------

namespace {

// Each reader method leaves `out` alone when its key is absent, and on a bad value adds one
// message and leaves `out` alone too, so the defaults already in the look survive.
struct LookReader {
  const nlohmann::json& j;
  std::string_view source;
  std::vector<std::string>& errors;

  void Fail(const char* field, const std::string& what) {
    errors.push_back(std::string(source) + ": field '" + field + "': " + what);
  }
  void Num(const char* key, float& out, float lo, float hi) {
    auto it = j.find(key);
    if (it == j.end()) return;
    // The type test comes first because get<double> throws on a value that is not a number. Both
    // limits are allowed values.
    if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < lo || it->get<double>() > hi) {
      Fail(key, "expected a number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got " + it->dump());
      return;
    }
    out = it->get<float>();
  }
  void Int(const char* key, int& out, int lo, int hi) {
    // Starting from the current value means that a missing or out-of-range key hands the default
    // back through the last line. A number written as 3.0 is refused before that, as it is not
    // stored as an integer.
    float f = float(out);
    auto it = j.find(key);
    if (it != j.end() && !it->is_number_integer()) { Fail(key, "expected a whole number, got " + it->dump()); return; }
    Num(key, f, float(lo), float(hi));
    out = int(f);
  }
  template <int N>
  void Vec(const char* key, glm::vec<N, float>& out, float lo, float hi) {
    auto it = j.find(key);
    if (it == j.end()) return;
    // A colour may leave out its alpha. The copy below runs over the array's own length, so
    // colorEnd given as three numbers keeps its default alpha of 0.
    bool ok = it->is_array() && (it->size() == size_t(N) || (N == 4 && it->size() == 3));
    if (ok)
      for (const auto& v : *it) ok = ok && v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() >= lo && v.get<double>() <= hi;
    if (!ok) {
      Fail(key, "expected " + std::to_string(N) + " numbers from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got " + it->dump());
      return;
    }
    for (int i = 0; i < int(it->size()); ++i) out[i] = (*it)[i].template get<float>();
  }
  void Bool(const char* key, bool& out) {
    auto it = j.find(key);
    if (it == j.end()) return;
    if (!it->is_boolean()) { Fail(key, "expected true or false, got " + it->dump()); return; }
    out = it->get<bool>();
  }
};

}  // namespace

ParticleLook ParseParticleLook(const nlohmann::json& j, std::string_view source, std::vector<std::string>& errors) {
  ParticleLook l;
  if (!j.is_object()) {
    errors.push_back(std::string(source) + ": expected an object of particle fields");
    return l;
  }
  LookReader r{j, source, errors};
  r.Int("burst", l.burst, 0, 500);
  r.Num("rate", l.rate, 0, 500);
  r.Num("duration", l.duration, 0, 60);
  r.Vec<2>("life", l.life, 0.01f, 20);
  r.Vec<2>("speed", l.speed, 0, 100);
  r.Vec<3>("direction", l.direction, -1, 1);
  r.Num("spread", l.spread, 0, 180);
  r.Num("radius", l.radius, 0, 50);
  r.Num("gravity", l.gravity, -10, 10);
  r.Num("drag", l.drag, 0, 50);
  r.Num("swirl", l.swirl, -50, 50);
  r.Vec<2>("size", l.size, 0, 20);
  r.Vec<4>("colorStart", l.colorStart, 0, 4);
  r.Vec<4>("colorEnd", l.colorEnd, 0, 4);
  r.Bool("additive", l.additive);
  // Play sizes the pool by life.y as the longest life, so the pair must be in order.
  if (l.life.y < l.life.x) std::swap(l.life.x, l.life.y);
  // Spawn normalises the direction, and a zero vector would turn every position and velocity into
  // NaN.
  if (glm::length(l.direction) < 1e-4f) l.direction = {0, 1, 0};
  return l;
}

// ---------------------------------------------------------------------------
// [SECTION] The pool
// ---------------------------------------------------------------------------

namespace {
constexpr int kRim = 6;  // corners round each puff
// Each call steps a shared sequence, so systems woken in the same order get the same seeds. The
// low bit is forced on because xorshift never leaves zero.
uint32_t NextSeed() {
  static uint32_t n = 0x9e3779b9u;
  n = n * 1664525u + 1013904223u;
  return n | 1u;
}
}  // namespace

float ParticleSystem::Random01() {
  // xorshift32: the system's own numbers, never the game's.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the result is at least 0 and stays below 1.
  return float(rng_ >> 8) / float(1u << 24);
}

void ParticleSystem::Awake() {
  rng_ = NextSeed();
  mesh_ = std::make_shared<Mesh>();
  mesh_->name = "Particles";
  material_ = std::make_shared<Material>(Shaders::Unlit);
  material_->name = "Particles";
  SetMaterialRenderingMode(*material_, BlendMode::Fade);
  if (look.additive) material_->SetInt("_DstBlend", 1);  // light adds up
  // An existing renderer on the object is taken over: its mesh and material are replaced by the
  // system's own.
  renderer_ = gameObject()->GetComponent<MeshRenderer>();
  if (!renderer_) renderer_ = gameObject()->AddComponent<MeshRenderer>();
  renderer_->mesh = mesh_;
  renderer_->SetMaterial(material_);
}

void ParticleSystem::OnEnable() {
  if (playOnAwake && !playing()) Play();
}

// Restarts emission without removing living puffs, which go on holding their places in the pool.
void ParticleSystem::Play() {
  const float share = std::clamp(budget, 0.0f, 1.0f);
  const int burst = int(std::lround(float(look.burst) * share));
  const float rate = look.rate * share;
  // Room for the burst plus what the rate can have alive at once: burst 12, rate 10, duration 2
  // and longest life 0.8 give 12 + 8 + 1 = 21.
  const size_t need = size_t(burst) + size_t(std::ceil(rate * std::min(look.duration, look.life.y))) + 1;
  if (pool_.size() < need) pool_.resize(need);  // sized once here, never in the loop
  // The look may have changed since Awake, so the blend is chosen again here. Before Awake there
  // is no material to set.
  if (material_) {
    material_->SetInt("_DstBlend", look.additive ? 1 : 10);
  }
  emitting_ = true;
  playedFor_ = 0;
  owed_ = 0;
  // Born at the first step: a template is placed after it is built.
  pendingBurst_ = burst;
}

void ParticleSystem::Spawn(Particle& p) {
  // A direction inside the cone round look.direction.
  const glm::vec3 axis = glm::normalize(look.direction);
  // The helper axis must not run nearly parallel to the direction, or the cross product shrinks to
  // nothing; a steep direction therefore uses x instead of y.
  const glm::vec3 side = std::abs(axis.y) < 0.9f ? glm::normalize(glm::cross(axis, glm::vec3(0, 1, 0)))
                                                 : glm::normalize(glm::cross(axis, glm::vec3(1, 0, 0)));
  const glm::vec3 other = glm::cross(axis, side);
  const float cosMax = std::cos(glm::radians(look.spread));
  // Drawing the cosine evenly spreads directions evenly over the cone's cap instead of crowding
  // its axis. With spread 60, cosMax is 0.5 and a draw of 0.5 gives c = 0.75, about 41 degrees off
  // the axis.
  const float c = 1 - Random01() * (1 - cosMax), s = std::sqrt(std::max(0.0f, 1 - c * c));
  const float turn = glm::two_pi<float>() * Random01();
  const glm::vec3 dir = axis * c + (side * std::cos(turn) + other * std::sin(turn)) * s;
  const glm::vec3 offset = glm::vec3(Random01() - 0.5f, Random01() - 0.5f, Random01() - 0.5f) * 2.0f * look.radius;
  const Transform& t = transform();
  // Position and velocity are kept in world space, so puffs already born do not follow the object
  // when it moves. The object's scale is not applied here.
  p.position = t.position() + t.rotation() * offset;
  p.velocity = t.rotation() * dir * glm::mix(look.speed.x, look.speed.y, Random01());
  p.age = 0;
  p.life = glm::mix(look.life.x, look.life.y, Random01());
}

void ParticleSystem::Emit(int count) {
  // Living puffs fill the front of the pool, indices 0 to alive_ - 1. Once it is full, the rest of
  // the count is dropped.
  for (int i = 0; i < count && alive_ < pool_.size(); ++i) Spawn(pool_[alive_++]);
}

// Births come before motion, so new puffs take this step as well. A zero step changes nothing and
// keeps a pending burst waiting.
void ParticleSystem::Simulate(float dt) {
  if (dt <= 0) return;
  if (pendingBurst_ > 0) {
    Emit(pendingBurst_);
    pendingBurst_ = 0;
  }
  if (emitting_) {
    playedFor_ += dt;
    if (playedFor_ < look.duration) {
      // The fraction left over is carried on: rate 16 at steps of 1/64 s owes 0.25 a step, so one
      // puff is born every fourth step.
      owed_ += look.rate * std::clamp(budget, 0.0f, 1.0f) * dt;
      const int n = int(owed_);
      owed_ -= float(n);
      Emit(n);
    } else {
      emitting_ = false;
    }
  }
  const glm::vec3 centre = transform().position(), up = transform().up();
  const glm::vec3 fall{0, -9.81f * look.gravity, 0};
  // Clamped so that strong drag on a long step stops a puff rather than reversing it: drag 50 over
  // 0.05 s would give -1.5.
  const float keep = std::max(0.0f, 1 - look.drag * dt);
  for (size_t i = 0; i < alive_;) {
    Particle& p = pool_[i];
    p.age += dt;
    if (p.age >= p.life) {
      // The index stays put, because the puff moved into this slot has not been stepped yet.
      p = pool_[--alive_];  // the last living one takes the place
      continue;
    }
    p.velocity = p.velocity * keep + fall * dt;
    if (look.swirl != 0) {
      const glm::vec3 out = p.position - centre;
      const glm::vec3 around = glm::cross(up, out);
      // Swirl shifts the position directly, so drag never slows it and it does not build up in the
      // velocity. A puff on the axis has no direction round it and is skipped.
      if (glm::length(around) > 1e-4f) p.position += glm::normalize(around) * look.swirl * dt;
    }
    p.position += p.velocity * dt;
    ++i;
  }
}

void ParticleSystem::BuildMesh() {
  Mesh& m = *mesh_;
  m.positions.clear();
  m.normals.clear();
  m.colors.clear();
  m.uvs.clear();
  m.indices.clear();
  glm::vec3 right{1, 0, 0}, up{0, 1, 0};
  if (Camera* cam = Camera::main()) {
    right = cam->transform().right();
    up = cam->transform().up();
  }
  // Puffs are made in world space and written in the object's own.
  const glm::mat4 toLocal = glm::inverse(transform().localToWorldMatrix());
  // The inverse matrix also undoes the object's scale, so sizes come out in world metres: at scale
  // 2, r has length 0.5 and the draw doubles it back.
  const glm::vec3 r = glm::mat3(toLocal) * right, u = glm::mat3(toLocal) * up;
  const glm::vec3 facing = glm::normalize(glm::cross(r, u));
  m.positions.reserve(alive_ * (kRim + 1));
  for (size_t i = 0; i < alive_; ++i) {
    const Particle& p = pool_[i];
    const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
    const float size = glm::mix(look.size.x, look.size.y, t);
    glm::vec4 c = glm::mix(look.colorStart, look.colorEnd, t);
    // Alpha ramps up over the first 0.05 s; at age 0.025 it is half.
    c.a *= std::min(1.0f, p.age * 20);  // no pop at birth
    const uint32_t base = uint32_t(m.positions.size());
    const glm::vec3 at = glm::vec3(toLocal * glm::vec4(p.position, 1));
    m.positions.push_back(at);
    m.colors.push_back(c);
    for (int k = 0; k < kRim; ++k) {
      const float a = glm::two_pi<float>() * float(k) / float(kRim);
      m.positions.push_back(at + (r * std::cos(a) + u * std::sin(a)) * size);
      m.colors.push_back({c.r, c.g, c.b, 0});  // soft edge
    }
    for (int k = 0; k < kRim; ++k) {
      // The last corner wraps to the first: with base 7 and k = 5, a is 13 and b is 8.
      const uint32_t a = base + 1 + uint32_t(k), b = base + 1 + uint32_t((k + 1) % kRim);
      m.indices.insert(m.indices.end(), {base, b, a});
    }
  }
  // Wound toward the camera: (b - a) x (c - a) along the facing side.
  if (m.indices.size() >= 3) {
    // One triangle answers for the whole mesh, since every puff is built from the same r and u in
    // the same order.
    const glm::vec3 n = glm::cross(m.positions[m.indices[1]] - m.positions[m.indices[0]], m.positions[m.indices[2]] - m.positions[m.indices[0]]);
    if (glm::dot(n, -facing) < 0)
      for (size_t k = 0; k + 2 < m.indices.size(); k += 3) std::swap(m.indices[k + 1], m.indices[k + 2]);
  }
  m.normals.assign(m.positions.size(), -facing);
  m.uvs.assign(m.positions.size(), glm::vec2(0));
  m.RecalculateBounds();
  m.Touch();
}

void ParticleSystem::LateUpdate() {
  Simulate(Time::deltaTime);
  // Nobody draws a headless game: the puffs move but are not meshed.
  const RenderBackend* b = RenderSystem::backend();
  if (!b || !b->wantsFrames()) return;
  // When the last puff dies the mesh still holds its triangles, so one more build runs to empty
  // it; after that, idle frames stop here.
  if (alive_ == 0 && mesh_->indices.empty()) return;
  BuildMesh();
}

}  // namespace yishou
