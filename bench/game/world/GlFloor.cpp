// The trivial GL program of GlFloor.h: two shaders, one mesh cache, one
// instance buffer.
#include "bench/game/world/GlFloor.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"

namespace yishou::bench {

namespace {

// Draws a gathered RenderFrame with a sky gradient, then one instanced draw per batch, lit by one
// directional light plus ambient and faded into fog. Draw streams each item's model matrix and
// colour into a shared buffer, while MeshFor supplies vertex and index buffers, uploaded on first
// use and again when a mesh's version changes. The constructor, Draw and the destructor all make
// GL calls, so each needs the context current. If a program fails to link, Draw stops after
// clearing depth and stencil.
const char* kVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 4) in mat4 iModel;
layout(location = 8) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uLightDir, uLightColor, uAmbient, uCamPos, uFogColor;
uniform vec2 uFog;
out vec3 vColor;
void main() {
  vec4 w = iModel * vec4(aPos, 1.0);
  vec3 n = normalize(mat3(iModel) * aNormal);
  vec3 light = uAmbient * (0.55 + 0.45 * n.y) + uLightColor * max(dot(n, -uLightDir), 0.0);
  float f = clamp((length(w.xyz - uCamPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
  vColor = mix(aColor.rgb * iColor.rgb * light, uFogColor, f * f);
  gl_Position = uViewProj * w;
}
)";

const char* kFs = R"(#version 330 core
in vec3 vColor;
out vec4 frag;
void main() { frag = vec4(vColor, 1.0); }
)";

// A screen-covering triangle, horizon colour at the bottom, zenith at the top.
const char* kSkyVs = R"(#version 330 core
uniform vec3 uTop, uHorizon;
out vec3 vColor;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vColor = mix(uHorizon, uTop, clamp(p.y, 0.0, 1.0));
  gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

// Returns 0 on failure. A stage that does not compile makes the link fail too, so the link status
// covers both.
GLuint Program(const char* vs, const char* fs) {
  auto stage = [](GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    return s;
  };
  GLuint v = stage(GL_VERTEX_SHADER, vs), f = stage(GL_FRAGMENT_SHADER, fs);
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint linked = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &linked);
  if (!linked) {
    char log[1024];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    Log::Error("GL floor: a program did not link: {}", log);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// The buffer's layout: four matrix columns for locations 4 to 7, then the colour for 8, 80 bytes
// in all. A change here must be matched in kVs and in Draw's pointers.
struct Instance {
  glm::mat4 model;
  glm::vec4 color;
};

// The GL copy of one Mesh. It has no destructor, so Free must run before an entry is erased; the
// weak source lets Sweep notice a dead mesh without keeping it alive.
struct FloorMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  uint64_t version = 0;
  std::weak_ptr<Mesh> source;
};

}  // namespace

struct GlFloor::Impl {
  GLuint lit = 0, sky = 0, emptyVao = 0, instanceVbo = 0;
  std::unordered_map<uint64_t, FloorMesh> meshes;
  std::vector<Instance> instances;
  int drawCalls = 0, frames = 0;

  GLint U(GLuint p, const char* name) { return glGetUniformLocation(p, name); }

  // A new id gets an entry with vao 0, which forces the first upload whatever the version; later
  // versions refill the same buffers. An upload changes the array-buffer and vertex-array
  // bindings, so the caller must bind its own afterwards.
  FloorMesh& MeshFor(const MeshPtr& shared) {
    const Mesh& mesh = *shared;
    FloorMesh& g = meshes[mesh.id];
    if (g.vao && g.version == mesh.version) return g;
    g.source = shared;
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ibo);
    }
    g.version = mesh.version;
    std::vector<float> data;
    data.reserve(mesh.positions.size() * 10);
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
      const glm::vec3 p = mesh.positions[i];
      const glm::vec3 n = i < mesh.normals.size() ? mesh.normals[i] : glm::vec3(0, 1, 0);
      const glm::vec4 c = i < mesh.colors.size() ? mesh.colors[i] : glm::vec4(1);
      data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, c.r, c.g, c.b, c.a});
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    // Ten floats make 40 bytes per vertex: position at 0, normal at 12, colour at 24.
    const GLsizei stride = 10 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, (void*)(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, (void*)(6 * sizeof(float)));
    // These advance once per instance. Draw sets their pointers, because the offset differs from
    // batch to batch.
    for (GLuint a = 4; a <= 8; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    // The index binding is stored in the vertex array, so it must be made while g.vao is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(uint32_t)), mesh.indices.data(),
                 GL_STATIC_DRAW);
    g.count = GLsizei(mesh.indices.size());
    glBindVertexArray(0);
    return g;
  }

  void Draw(const RenderFrame& f) {
    drawCalls = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, f.width, f.height);
    glDisable(GL_BLEND);
    // A scissor box or closed depth mask left by earlier drawing would restrict the clear.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    // Depth and stencil together: the whole word at once, whatever the window's format.
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (!lit || !sky || !f.hasCamera) return;

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(sky);
    const glm::vec3 top = f.sky ? glm::vec3(f.sky->GetColor("_SkyTop")) : glm::vec3(f.clearColor);
    glUniform3fv(U(sky, "uTop"), 1, glm::value_ptr(top));
    glUniform3fv(U(sky, "uHorizon"), 1, glm::value_ptr(f.fogColor));
    // The corners come from gl_VertexID alone, (-1,-1), (3,-1) and (-1,3), but a core profile
    // still needs a vertex array bound. With the depth test off no depth is written, so the world
    // draws over the sky.
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the game's left-handed world
    glUseProgram(lit);
    glUniformMatrix4fv(U(lit, "uViewProj"), 1, GL_FALSE, glm::value_ptr(f.viewProjection));
    glUniform3fv(U(lit, "uLightDir"), 1, glm::value_ptr(f.lightDirection));
    glUniform3fv(U(lit, "uLightColor"), 1, glm::value_ptr(f.lightColor));
    glUniform3fv(U(lit, "uAmbient"), 1, glm::value_ptr(f.ambient));
    glUniform3fv(U(lit, "uCamPos"), 1, glm::value_ptr(f.cameraPosition));
    glUniform3fv(U(lit, "uFogColor"), 1, glm::value_ptr(f.fogColor));
    // Fog starts at 55% of the far clip and is squared in the shader: with a far clip of 600 it
    // starts at 330, and at 465 f is 0.5, giving a quarter fog colour.
    glUniform2f(U(lit, "uFog"), f.farClip * 0.55f, f.farClip);
    instances.clear();
    // Same order as f.items, so a batch's first indexes both lists.
    for (const DrawItem& it : f.items) instances.push_back({it.model, it.material->GetColor("_Color")});
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances.size() * sizeof(Instance)), instances.data(), GL_STREAM_DRAW);
    for (const DrawBatch& b : f.batches) {
      FloorMesh& g = MeshFor(f.items[b.first].mesh);
      glBindVertexArray(g.vao);
      glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
      // The batch's start goes into the attribute offsets, as this draw call takes no base
      // instance. A batch with first 10 reads matrices from byte 800 and colours from 864.
      const size_t base = size_t(b.first) * sizeof(Instance);
      for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), (void*)(base + c * sizeof(glm::vec4)));
      glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), (void*)(base + offsetof(Instance, color)));
      glDrawElementsInstanced(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr, GLsizei(b.count));
      ++drawCalls;
    }
    glBindVertexArray(0);
    // Frames that returned early are not counted, so they do not bring the next sweep nearer.
    if (++frames % 300 == 0) Sweep();
  }

  // Meshes nobody holds any more (spent effects) give their buffers back.
  void Sweep() {
    for (auto it = meshes.begin(); it != meshes.end();)
      if (it->second.source.expired()) {
        Free(it->second);
        it = meshes.erase(it);
      } else {
        ++it;
      }
  }
  static void Free(FloorMesh& g) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ibo);
  }
};

GlFloor::GlFloor() : impl_(std::make_unique<Impl>()) {
  impl_->lit = Program(kVs, kFs);
  impl_->sky = Program(kSkyVs, kFs);
  glGenVertexArrays(1, &impl_->emptyVao);
  glGenBuffers(1, &impl_->instanceVbo);
}

GlFloor::~GlFloor() {
  for (auto& [id, g] : impl_->meshes) Impl::Free(g);
  glDeleteVertexArrays(1, &impl_->emptyVao);
  glDeleteBuffers(1, &impl_->instanceVbo);
  // GL ignores program 0, so a failed link needs no special case here.
  glDeleteProgram(impl_->lit);
  glDeleteProgram(impl_->sky);
}

bool GlFloor::ok() const { return impl_->lit && impl_->sky; }
void GlFloor::Draw(const RenderFrame& frame) { impl_->Draw(frame); }
// Covers the latest Draw only, sky included: 12 batches give 13, and a frame without a camera
// gives 0.
int GlFloor::drawCalls() const { return impl_->drawCalls; }

}  // namespace yishou::bench
