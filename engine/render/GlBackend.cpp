// OpenGL 3.3 core renderer. Sections: shaders, GPU caches, the frame
// (opaque, outlines, sky, transparent, post), the overlay, read-back.
#include "engine/render/GlBackend.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <unordered_map>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/render/Lighting.h"
#include "engine/render/OverlayAtlas.h"

namespace yishou {

// ---------------------------------------------------------------------------
// [SECTION] Shaders
// ---------------------------------------------------------------------------

namespace {

// The lit shader is built in variants, one per set of features a draw
// uses (see LitFeature): on llvmpipe every branch of a shader runs for every
// pixel whatever a uniform says, and a shader that can discard loses the
// early depth test, so an opaque pixel hidden behind a nearer one would
// still be shaded in full.
const char* kLitVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
// Per instance: the model matrix, its normal matrix and the colour that
// tints the vertex colours (the material's, or the outline's).
layout(location = 4) in mat4 iModel;
layout(location = 8) in mat3 iNormal;
layout(location = 11) in vec4 iColor;
uniform mat4 uViewProj;
uniform float uTime;
uniform float uWaveHeight;
uniform float uWaveSpeed;
uniform float uExtrude;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform vec2 uFog;          // start, end
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
flat out vec4 vTint;
out vec3 vLight;
out float vFog;
void main() {
  vec4 w = iModel * vec4(aPos, 1.0);
  vec3 n = normalize(iNormal * aNormal);
#ifdef WATER
  float t = uTime * uWaveSpeed;
  float a = w.x * 0.35 + t * 1.3, b = w.z * 0.27 - t * 0.9, c = (w.x + w.z) * 0.6 + t * 2.1;
  w.y += (sin(a) * 0.6 + sin(b) * 0.4 + sin(c) * 0.2) * uWaveHeight;
  float dx = (cos(a) * 0.21 + cos(c) * 0.12) * uWaveHeight;
  float dz = (cos(b) * 0.108 + cos(c) * 0.12) * uWaveHeight;
  n = normalize(vec3(-dx, 1.0, -dz));
#endif
#ifdef OUTLINE
  w.xyz += n * uExtrude;
#endif
#ifdef VERTEX_LIT
  // The light's share per corner (back faces are culled, so n faces the eye).
  vLight = uAmbient * (0.55 + 0.45 * n.y) + uLightColor * max(dot(n, -uLightDir), 0.0);
#else
  vLight = vec3(1.0);
#endif
#if defined(VERTEX_LIT) && defined(FOG)
  // Fog by corner too: it only begins past half the far clip, where cells
  // are small beside their distance.
  vFog = clamp((length(w.xyz - uCamPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
#else
  vFog = 0.0;
#endif
  vWorld = w.xyz;
  vNormal = n;
  vColor = aColor;
  vTint = iColor;
  gl_Position = uViewProj * w;
}
)";

// Surviving pixels go base colour, light, rim, ground circles, fog, then premultiply; PREMUL comes
// last so that the fog is scaled by alpha too. A circle at height 10 with depth 3 marks surfaces
// between 7 and 10.5. With rim width 0.1 its ring rises from radius share 0.86 to 0.90, holds to
// 0.96 and fades out at 1; inside the ring the fill has 0.45 of the circle's alpha. The dissolve
// pattern is hashed from world cells 1/14 unit wide, so it stays put in the world while a mesh
// moves through it.
const char* kLitFs = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
flat in vec4 vTint;
in vec3 vLight;
in float vFog;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform vec2 uFog;          // start, end
uniform float uCutoff;
uniform float uDissolve;
uniform float uFresnel;
uniform vec3 uFresnelColor;
uniform int uProjCount;
uniform vec4 uProj[8];       // xyz centre, w radius
uniform vec4 uProjColor[8];
uniform vec2 uProjParam[8];  // depth below, rim width
out vec4 frag;
float Hash(vec3 p) {
  p = fract(p * 0.3183099 + vec3(0.1, 0.2, 0.3));
  p *= 17.0;
  return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}
void main() {
#ifdef OUTLINE
  frag = vTint;
#else
  vec4 base = vColor * vTint;
#ifdef DISSOLVE
  if (Hash(floor(vWorld * 14.0)) < uDissolve) discard;
#endif
#ifdef ALPHA_TEST
  if (base.a < uCutoff) discard;
#endif
  vec3 lit = base.rgb;
#if defined(WATER) || defined(FRESNEL) || !(defined(UNLIT) || defined(VERTEX_LIT))
  vec3 N = normalize(vNormal);
  if (!gl_FrontFacing) N = -N;
#endif
#if defined(VERTEX_LIT)
  lit = base.rgb * vLight;
#elif !defined(UNLIT)
  float d = max(dot(N, -uLightDir), 0.0);
  float hemi = 0.55 + 0.45 * N.y;
  lit = base.rgb * (uAmbient * hemi + uLightColor * d);
#endif
#if defined(WATER) || defined(FRESNEL)
  vec3 V = normalize(uCamPos - vWorld);
  float facing = 1.0 - max(dot(N, V), 0.0);
  float rim = facing * facing * facing;
#endif
#ifdef WATER
  float specular = pow(max(dot(reflect(uLightDir, N), V), 0.0), 60.0);
  lit = mix(lit, uFogColor, rim * 0.6) + uLightColor * specular * 0.8;
  base.a = mix(base.a, 1.0, rim * 0.5);
#endif
#ifdef FRESNEL
  lit += uFresnelColor * rim * uFresnel * 0.35;
#endif
#ifdef PROJECTORS
  for (int i = 0; i < uProjCount; ++i) {
    vec2 d = vWorld.xz - uProj[i].xz;
    float r = length(d) / max(uProj[i].w, 0.001);
    float dy = uProj[i].y - vWorld.y;
    if (r < 1.0 && dy > -0.5 && dy < uProjParam[i].x) {
      float edge = 1.0 - smoothstep(0.96, 1.0, r);
      float ring = smoothstep(1.0 - uProjParam[i].y - 0.04, 1.0 - uProjParam[i].y, r) * edge;
      float a = uProjColor[i].a * max(0.45 * edge, ring);
      lit = mix(lit, uProjColor[i].rgb, a);
    }
  }
#endif
#if defined(FOG) && defined(VERTEX_LIT)
  lit = mix(lit, uFogColor, vFog * vFog);
#elif defined(FOG)
  float f = clamp((length(vWorld - uCamPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
  lit = mix(lit, uFogColor, f * f);
#endif
#ifdef PREMUL
  lit *= base.a;
#endif
  frag = vec4(lit, base.a);
#endif
}
)";

// What a lit draw switches on; each set is its own compiled program.
enum LitFeature : uint32_t {
  // Bit b switches on the b-th name in kLitDefines, so the two lists must keep the same order. A
  // new feature needs an entry at the same place in both.
  kUnlit = 1u << 0,
  kWater = 1u << 1,
  kAlphaTest = 1u << 2,
  kDissolve = 1u << 3,
  kPremul = 1u << 4,
  kFresnel = 1u << 5,
  kProjectors = 1u << 6,
  kFog = 1u << 7,
  kOutline = 1u << 8,
  kVertexLit = 1u << 9,
};
// Indexed by bit position, not by bit value: kFog is 1 << 7 and "FOG" is entry 7.
constexpr const char* kLitDefines[] = {"UNLIT",  "WATER", "ALPHA_TEST", "DISSOLVE", "PREMUL",
                                       "FRESNEL", "PROJECTORS", "FOG", "OUTLINE", "VERTEX_LIT"};

// Turns a feature set into the #define lines that go ahead of both shader stages. For kFog |
// kVertexLit it gives "#define FOG" and "#define VERTEX_LIT", each on its own line; an empty set
// gives an empty string.
std::string LitPreamble(uint32_t features) {
  std::string s;
  for (size_t b = 0; b < std::size(kLitDefines); ++b)
    if (features & (1u << b)) s += std::string("#define ") + kLitDefines[b] + "\n";
  return s;
}

// One triangle that covers the screen, made from the vertex number alone: numbers 0, 1 and 2 give
// p = (0,0), (2,0) and (0,2), so corners at -1 and 3 in clip space. The visible part has vUv from
// 0 to 1. It needs a bound vertex array but no vertex data. Its corners run counter-clockwise,
// which is a back face under GL_CW, so culling must be off.
const char* kFullVs = R"(
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

// The sky: a dome of directions round the camera, its colour worked out per
// corner (gradient, two octaves of cloud noise, the sun's glow) and only
// interpolated per pixel, so a sky pixel costs what a flat colour costs. The
// rings crowd towards the horizon, where the clouds' plane is seen edge on
// and its noise changes fastest. The sun's disc, too sharp for the corners,
// is a small quad of its own added on top.
const char* kSkyCommon = R"(
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform float uRadius;
uniform vec3 uSunDir;
uniform vec4 uTint;
uniform float uExposure;
// A point of the dome in direction `dir`, pinned to the far plane so that it
// only shows where nothing else was drawn.
vec4 OnFarPlane(vec3 dir) {
  vec4 p = uViewProj * vec4(uCamPos + dir * uRadius, 1.0);
  return p.xyww;
}
)";

const char* kSkyVs = R"(
layout(location = 0) in vec3 aDir;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec2 uRotation;    // cos, sin of the turn
out vec3 vColor;
float H2(vec2 p) {  // arithmetic hash (no sine)
  vec3 q = fract(vec3(p.xyx) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}
float Noise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  return mix(mix(H2(i), H2(i + vec2(1, 0)), f.x), mix(H2(i + vec2(0, 1)), H2(i + vec2(1, 1)), f.x), f.y);
}
void main() {
  vec3 dir = aDir;
  vec3 rd = vec3(uRotation.x * dir.x - uRotation.y * dir.z, dir.y, uRotation.y * dir.x + uRotation.x * dir.z);
  float y = rd.y;
  vec3 c = y > 0.0 ? mix(uHorizon, uTop, pow(y, 0.6)) : mix(uHorizon, uGround, smoothstep(0.0, 0.5, -y));
  if (y > 0.0) {
    // Clouds on a plane overhead (no seam), turning with the sky's rotation.
    vec2 q = rd.xz / (y + 0.12) * 1.3;
    float n = Noise(q) * 0.6 + Noise(q * 2.3 + 4.0) * 0.4;
    float cloud = smoothstep(0.55, 0.8, n) * smoothstep(0.0, 0.08, y);
    c = mix(c, vec3(1.0), cloud * 0.6);
  }
  float sun = max(dot(dir, -uSunDir), 0.0);
  float glow = sun * sun;  // sun^64 by squaring
  glow *= glow; glow *= glow; glow *= glow; glow *= glow; glow *= glow;
  c += vec3(1.0, 0.9, 0.7) * glow * 0.3;
  vColor = c * uTint.rgb * uExposure;
  gl_Position = OnFarPlane(dir);
}
)";

const char* kSkyFs = R"(
in vec3 vColor;
out vec4 frag;
void main() { frag = vec4(vColor, 1.0); }
)";

// The sun's disc: a quad round the sun's direction, just wide enough for
// the disc's soft edge, added to the sky behind it.
const char* kSunVs = R"(
uniform float uHalfSize;   // the quad's half width, in the tangent plane at unit distance
out vec3 vDir;
void main() {
  vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
  vec3 centre = -uSunDir;
  vec3 side = normalize(cross(abs(centre.y) < 0.99 ? vec3(0, 1, 0) : vec3(1, 0, 0), centre));
  vec3 up = cross(centre, side);
  vDir = centre + (side * p.x + up * p.y) * uHalfSize;
  gl_Position = OnFarPlane(normalize(vDir));
}
)";

const char* kSunFs = R"(
in vec3 vDir;
uniform float uSunSize;
out vec4 frag;
void main() {
  float sun = dot(normalize(vDir), -uSunDir);
  float disc = smoothstep(1.0 - uSunSize * 0.05, 1.0 - uSunSize * 0.04, sun);
  frag = vec4(vec3(1.0, 0.9, 0.7) * disc * uTint.rgb * uExposure, 1.0);
}
)";

// Unit directions of the sky dome and its triangles: rings from the nadir
// to the zenith, two degrees apart at the horizon and wider as they rise
// (a dome twice as fine drew the clouds a little sharper, but its
// triangles cost the software rasteriser about a millisecond a frame).
void BuildSkyDome(std::vector<glm::vec3>& dirs, std::vector<uint32_t>& indices) {
  std::vector<float> rings = {-90, -60, -35, -20, -10, -5, -2};
  for (float e = 0; e < 90; e += std::max(2.f, e / 4)) rings.push_back(e);
  rings.push_back(90);
  constexpr int kAround = 64;
  for (float e : rings)
    for (int a = 0; a <= kAround; ++a) {
      const float el = glm::radians(e), az = glm::two_pi<float>() * float(a) / kAround;
      dirs.push_back({std::cos(el) * std::cos(az), std::sin(el), std::cos(el) * std::sin(az)});
    }
  for (uint32_t r = 0; r + 1 < rings.size(); ++r)
    for (uint32_t a = 0; a < kAround; ++a) {
      const uint32_t i = r * (kAround + 1) + a, up = i + kAround + 1;
      indices.insert(indices.end(), {i, up, i + 1, i + 1, up, up + 1});
    }
}

// Averages twelve samples on the line from the pixel towards uCentre. The last one lies at 1 -
// uStrength / 2 of the distance: strength 0.4 reaches 0.8 of the way out from the centre. The
// centre itself stays sharp, since all its samples fall on one point.
const char* kBlurFs = R"(
in vec2 vUv;
uniform sampler2D uTex;
uniform vec2 uCentre;
uniform float uStrength;
out vec4 frag;
void main() {
  vec2 d = vUv - uCentre;
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 12; ++i) sum += texture(uTex, uCentre + d * (1.0 - uStrength * 0.5 * float(i) / 11.0));
  frag = sum / 12.0;
}
)";

// Maps pixels with a top-left origin to clip space and flips y. On an 800 by 600 screen (0,0)
// becomes (-1,1), (400,300) becomes (0,0) and (800,600) becomes (1,-1).
const char* kOverlayVs = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// Three programs come from this source. RGBA multiplies the image by the quad's colour, COVERAGE
// takes the single red channel as extra alpha and leaves the colour alone, and without a define
// the quad is its plain colour.
const char* kOverlayFs = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 frag;
void main() {
#if defined(RGBA)
  frag = vColor * texture(uTex, vUv);
#elif defined(COVERAGE)
  frag = vec4(vColor.rgb, vColor.a * texture(uTex, vUv).r);
#else
  frag = vColor;
#endif
}
)";

// Adds the compiler's log to err on failure and leaves err untouched on success, so callers can
// take an empty err to mean that everything built. The shader object is returned either way and
// the caller must delete it.
GLuint Compile(GLenum type, const char* src, const std::string& defines, std::string& err) {
  GLuint s = glCreateShader(type);
  // GLSL wants #version ahead of everything but comments and white space, so the defines come
  // second and the shared source last.
  const char* parts[3] = {"#version 330 core\n", defines.c_str(), src};
  glShaderSource(s, 3, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    err += log;
  }
  return s;
}

// Builds both stages with the same defines and links them. A program name comes back even when a
// stage or the link fails; err is what tells the caller, who owns the program in both cases.
GLuint Link(const char* vs, const char* fs, std::string& err, const std::string& defines = {}) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, defines, err), f = Compile(GL_FRAGMENT_SHADER, fs, defines, err);
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    err += log;
  }
  // A shader that is still attached is only marked here; GL frees it together with the program.
  glDeleteShader(v);
  glDeleteShader(f);
  return p;
}

// Blend factor numbers as the content stores them.
GLenum BlendFactor(int n) {
  // ApplyMaterial passes 5 and 10 for ordinary alpha blending, source alpha over one minus source
  // alpha. A number outside the table counts as GL_ONE.
  switch (n) {
    case 0: return GL_ZERO;
    case 1: return GL_ONE;
    case 2: return GL_DST_COLOR;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_DST_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_COLOR;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_SRC_ALPHA_SATURATE;
    case 10: return GL_ONE_MINUS_SRC_ALPHA;
    default: return GL_ONE;
  }
}

// Locations by the name's address: the names are literals, so a look-up
// hashes a pointer instead of building a string for every uniform set.
struct Uniforms {
  // Must be set before the first look-up, because locations are cached for good and belong to one
  // linked program.
  GLuint program = 0;
  std::unordered_map<const char*, GLint> locs;
  // Caches -1 as well, the location of a uniform the variant doesn't have. GL ignores writes to
  // -1, so callers can set the same uniforms on all variants. Pass literals only: a reused buffer
  // would match on its address whatever text it holds. Two copies of one literal merely cost a
  // second entry.
  GLint operator[](const char* name) {
    auto it = locs.find(name);
    if (it != locs.end()) return it->second;
    GLint l = glGetUniformLocation(program, name);
    locs.emplace(name, l);
    return l;
  }
};

struct GpuMesh {
  // Zero until MeshFor makes the objects, which is how it tells a new entry from one that is up to
  // date.
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  uint64_t version = 0;
  // A weak reference, so that the cache doesn't keep the mesh alive; Sweep frees the buffers once
  // it has expired.
  std::weak_ptr<Mesh> source;
};

struct GpuTexture {
  GLuint tex = 0;
  uint64_t version = 0;
  std::weak_ptr<Image> source;
  bool opaque = false;    // every texel's alpha is full
  glm::vec4 solid{0};     // u0, v0, u1, v1 whose filtered samples are all opaque (empty: none worth it)
};

// A render target's framebuffer and colour texture. The depth buffer is
// scratch (each draw clears it and nothing reads it after), so targets of
// one size share one.
struct GpuTarget {
  GLuint fbo = 0, tex = 0;
  int w = 0, h = 0;
  std::weak_ptr<Image> source;
  GpuTexture view;  // what the overlay samples
};

struct LitProgram {
  Uniforms u;
  int frame = -1;          // the draw whose uniforms it holds
  // At most eight circles are used, so a real mask stays within the low 8 bits and ~0u matches
  // none of them: the next upload is forced.
  uint32_t projMask = ~0u;  // which of the frame's circles are in its arrays
};

// One instance of a draw, as the lit shader's per-instance attributes read it.
struct Instance {
  // DrawInstances finds the fields by offsetof and steps by sizeof(Instance), so a change of field
  // order is picked up there, but a change of type also needs the shader's inputs and the
  // component counts changed.
  glm::mat4 model;
  glm::mat3 normal;
  glm::vec4 color;
};
// Locations 0 to 3 hold the mesh's own position, normal, colour and uv. A matrix input takes one
// location per column, hence four for the model and three for the normal matrix.
constexpr GLuint kInstanceAttrib = 4;  // model 4-7, normal 8-10, colour 11
// 4 + 3 + 1 locations, so 4 to 11 are taken; GL 3.3 guarantees at least 16.
constexpr GLuint kInstanceAttribs = 8;

struct OverlayVertex {
  // Init's attribute pointers count on this order: position at float 0, uv at 2, colour at 4.
  float x, y, u, v, r, g, b, a;
};

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] State and caches
// ---------------------------------------------------------------------------

struct GlBackend::Impl {
  bool ok = false;
  std::string error;
  Uniforms sky, sun, blur;
  GLuint skyVao = 0, skyVbo = 0, skyIbo = 0;
  GLsizei skyCount = 0;
  Uniforms overlay[3];  // plain colour, RGBA image, R8 coverage (glyphs): a plain quad samples nothing
  std::unordered_map<uint32_t, LitProgram> litPrograms;  // by LitFeature set
  GLuint emptyVao = 0;
  GLuint instanceVbo = 0;           // the frame's instances, written once before its first draw
  std::vector<Instance> instances;  // items in frame order, then one for each outline
  std::unordered_map<uint64_t, GpuMesh> meshes;
  std::unordered_map<uint64_t, GpuTexture> textures;
  GLuint overlayVao = 0, overlayVbo = 0, overlayIbo = 0;
  size_t overlayIndexQuads = 0;
  OverlayAtlas atlas;
  GLuint atlasTex = 0;
  GLuint fbo = 0, fboColor = 0, fboDepth = 0;
  int fboW = 0, fboH = 0;
  int frames = 0;
  int epoch = 0;  // one per drawn view (the window's frame, each target's): the lit uniforms follow it
  std::unordered_map<uint64_t, GpuTarget> targets;
  std::map<std::pair<int, int>, GLuint> depths;  // shared depth buffers by size
  int drawCalls = 0;
  double drawMs = 0;
  int width = 0, height = 0;

  void Init() {
    LitFor(kFog | kVertexLit, error);  // the common variant: proves the lit source builds
    sky.program = Link(kSkyVs, kSkyFs, error, kSkyCommon);
    sun.program = Link(kSunVs, kSunFs, error, kSkyCommon);
    BuildSky();
    blur.program = Link(kFullVs, kBlurFs, error);
    overlay[0].program = Link(kOverlayVs, kOverlayFs, error);
    overlay[1].program = Link(kOverlayVs, kOverlayFs, error, "#define RGBA\n");
    overlay[2].program = Link(kOverlayVs, kOverlayFs, error, "#define COVERAGE\n");
    glGenVertexArrays(1, &emptyVao);
    glGenBuffers(1, &instanceVbo);
    glGenVertexArrays(1, &overlayVao);
    glGenBuffers(1, &overlayVbo);
    glGenBuffers(1, &overlayIbo);
    glBindVertexArray(overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex), (void*)0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex), (void*)(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex), (void*)(4 * sizeof(float)));
    glBindVertexArray(0);
    ok = error.empty();
    if (!ok) Log::Error("GL shaders failed to build: {}", error);
  }

  ~Impl() {
    for (auto& [id, m] : meshes) Free(m);
    for (auto& [id, t] : textures) glDeleteTextures(1, &t.tex);
    for (auto& [features, p] : litPrograms) glDeleteProgram(p.u.program);
    for (GLuint p : {sky.program, sun.program, blur.program, overlay[0].program, overlay[1].program, overlay[2].program})
      glDeleteProgram(p);
    glDeleteVertexArrays(1, &skyVao);
    glDeleteBuffers(1, &skyVbo);
    glDeleteBuffers(1, &skyIbo);
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteBuffers(1, &instanceVbo);
    glDeleteVertexArrays(1, &overlayVao);
    glDeleteBuffers(1, &overlayVbo);
    glDeleteBuffers(1, &overlayIbo);
    glDeleteTextures(1, &atlasTex);
    FreeFbo();
    for (auto& [id, t] : targets) FreeTarget(t);
    for (auto& [size, d] : depths) glDeleteRenderbuffers(1, &d);
  }

  void BuildSky() {
    std::vector<glm::vec3> dirs;
    std::vector<uint32_t> idx;
    BuildSkyDome(dirs, idx);
    glGenVertexArrays(1, &skyVao);
    glGenBuffers(1, &skyVbo);
    glGenBuffers(1, &skyIbo);
    glBindVertexArray(skyVao);
    glBindBuffer(GL_ARRAY_BUFFER, skyVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(dirs.size() * sizeof(glm::vec3)), dirs.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skyIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
    skyCount = GLsizei(idx.size());
    glBindVertexArray(0);
  }

  static void Free(GpuMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }

  void FreeFbo() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (fboColor) glDeleteTextures(1, &fboColor);
    if (fboDepth) glDeleteRenderbuffers(1, &fboDepth);
    // Zeroed so that EnsureFbo builds anew and a second call deletes nothing.
    fbo = fboColor = fboDepth = 0;
  }

  // Uploads (or re-uploads after an edit) and returns the mesh's buffers.
  GpuMesh& MeshFor(const MeshPtr& mesh) {
    // Makes an empty entry for a mesh seen for the first time. The reference stays good while
    // other meshes are added, but not after Sweep erases the entry.
    GpuMesh& g = meshes[mesh->id];
    // The vao test matters as well as the version: a new entry has version 0, which a mesh might
    // have too.
    if (g.version == mesh->version && g.vao) return g;
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ibo);
    }
    // Set again on each upload, so Sweep watches the mesh object that was uploaded last.
    g.source = mesh;
    g.version = mesh->version;
    size_t n = mesh->positions.size();
    std::vector<float> data;
    data.reserve(n * 12);
    for (size_t i = 0; i < n; ++i) {
      glm::vec3 p = mesh->positions[i];
      // Arrays shorter than the positions are filled out: normal up, colour white, uv zero. Every
      // vertex thus gets its full 12 floats and the stride holds.
      glm::vec3 nn = i < mesh->normals.size() ? mesh->normals[i] : glm::vec3(0, 1, 0);
      glm::vec4 c = i < mesh->colors.size() ? mesh->colors[i] : glm::vec4(1);
      glm::vec2 uv = i < mesh->uvs.size() ? mesh->uvs[i] : glm::vec2(0);
      data.insert(data.end(), {p.x, p.y, p.z, nn.x, nn.y, nn.z, c.r, c.g, c.b, c.a, uv.x, uv.y});
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    // 48 bytes a vertex; the running offset puts position, normal, colour and uv at bytes 0, 12,
    // 24 and 40.
    const GLsizei stride = 12 * sizeof(float);
    const int sizes[4] = {3, 3, 4, 2};
    size_t off = 0;
    for (int a = 0; a < 4; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride, (void*)(off * sizeof(float)));
      off += sizes[a];
    }
    // The instance attributes advance once per instance; each draw points them at its own records.
    for (GLuint a = kInstanceAttrib; a < kInstanceAttrib + kInstanceAttribs; ++a) {
      // Enabling and the divisor are stored in the vertex array, so once per upload is enough. The
      // pointers are still missing here and DrawInstances must set them before each draw.
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    // The index buffer binding belongs to the bound vertex array, so this has to come while g.vao
    // is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh->indices.size() * sizeof(uint32_t)), mesh->indices.data(),
                 GL_STATIC_DRAW);
    g.count = GLsizei(mesh->indices.size());
    // Unbound so that a later index buffer binding can't land in this mesh's vertex array.
    glBindVertexArray(0);
    return g;
  }

  // -------------------------------------------------------------------------
  // [SECTION] Render targets

  static void FreeTarget(GpuTarget& t) {
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteTextures(1, &t.tex);
    t.fbo = t.tex = 0;
  }

  // Depth buffers whose size no target has any more.
  void SweepDepths() {
    for (auto it = depths.begin(); it != depths.end();) {
      bool used = false;
      for (auto& [id, t] : targets) used |= std::pair(t.w, t.h) == it->first;
      if (used) { ++it; continue; }
      glDeleteRenderbuffers(1, &it->second);
      it = depths.erase(it);
    }
  }

  GLuint DepthFor(int w, int h) {
    GLuint& d = depths[{w, h}];
    if (d) return d;
    glGenRenderbuffers(1, &d);
    glBindRenderbuffer(GL_RENDERBUFFER, d);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    return d;
  }

  // The target's framebuffer at the image's current size (made afresh when it changed).
  GpuTarget& TargetFor(const ImagePtr& img) {
    GpuTarget& t = targets[img->id];
    t.source = img;
    if (t.fbo && t.w == img->width && t.h == img->height) return t;
    if (!t.fbo) {
      glGenFramebuffers(1, &t.fbo);
      glGenTextures(1, &t.tex);
    }
    t.w = std::max(img->width, 1);
    t.h = std::max(img->height, 1);
    glBindTexture(GL_TEXTURE_2D, t.tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.w, t.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.tex, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, DepthFor(t.w, t.h));
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      Log::Error("GL render target {}x{} is incomplete; it stays blank", t.w, t.h);
    // Cleared to nothing: a target shown before its first draw is transparent.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    t.view.tex = t.tex;
    t.view.opaque = false;
    t.view.solid = glm::vec4(0);
    SweepDepths();
    return t;
  }

  void DrawToTarget(const RenderFrame& f, const ImagePtr& target) {
    if (!ok || !target) return;
    GpuTarget& t = TargetFor(target);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glViewport(0, 0, t.w, t.h);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(f.clearColor.r, f.clearColor.g, f.clearColor.b, f.clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ++epoch;
    if (f.hasCamera) DrawScene(f);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, std::max(width, 1), std::max(height, 1));
  }

  void ReleaseTarget(uint64_t id) {
    auto it = targets.find(id);
    if (it == targets.end()) return;
    FreeTarget(it->second);
    targets.erase(it);
    SweepDepths();
  }

  Image ReadTarget(const Image& img) {
    Image out;
    auto it = targets.find(img.id);
    if (it == targets.end()) return out;
    const GpuTarget& t = it->second;
    out.width = t.w;
    out.height = t.h;
    std::vector<uint8_t> raw(size_t(t.w) * t.h * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, t.w, t.h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    out.pixels.resize(raw.size());
    for (int y = 0; y < t.h; ++y)
      std::memcpy(&out.pixels[size_t(y) * t.w * 4], &raw[size_t(t.h - 1 - y) * t.w * 4], size_t(t.w) * 4);
    return out;
  }

  GpuTexture& TextureFor(const ImagePtr& img) {
    if (img->renderTarget) return TargetFor(img).view;
    GpuTexture& t = textures[img->id];
    if (t.tex && t.version == img->version) return t;
    if (!t.tex) glGenTextures(1, &t.tex);
    t.version = img->version;
    t.source = img;
    glBindTexture(GL_TEXTURE_2D, t.tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    bool r8 = img->format == PixelFormat::R8;
    size_t need = size_t(img->width) * img->height * img->Channels();
    const void* px = img->pixels.size() >= need ? img->pixels.data() : nullptr;  // short: blank, never overread
    glTexImage2D(GL_TEXTURE_2D, 0, r8 ? GL_R8 : GL_RGBA8, img->width, img->height, 0, r8 ? GL_RED : GL_RGBA,
                 GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    t.opaque = false;
    t.solid = glm::vec4(0);
    if (px && !r8 && img->width > 0 && img->height > 0) {
      t.opaque = true;
      for (size_t i = 3; i < need && t.opaque; i += 4) t.opaque = img->pixels[i] == 255;
      if (!t.opaque) t.solid = SolidBox(*img);
    }
    return t;
  }

  // Meshes and images nobody holds any more give their GPU memory back.
  void Sweep() {
    for (auto it = meshes.begin(); it != meshes.end();)
      if (it->second.source.expired()) { Free(it->second); it = meshes.erase(it); } else ++it;
    for (auto it = textures.begin(); it != textures.end();)
      if (it->second.source.expired()) { glDeleteTextures(1, &it->second.tex); it = textures.erase(it); } else ++it;
    bool dropped = false;
    for (auto it = targets.begin(); it != targets.end();)
      if (it->second.source.expired()) { FreeTarget(it->second); it = targets.erase(it); dropped = true; } else ++it;
    if (dropped) SweepDepths();
  }

  void EnsureFbo(int w, int h) {
    if (fbo && fboW == w && fboH == h) return;
    FreeFbo();
    glGenFramebuffers(1, &fbo);
    glGenTextures(1, &fboColor);
    glBindTexture(GL_TEXTURE_2D, fboColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &fboDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, fboDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);  // no stencil, as the window
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fboColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, fboDepth);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    fboW = w;
    fboH = h;
  }

  // -------------------------------------------------------------------------
  // [SECTION] The frame

  // The lit program of a feature set, built the first time a draw needs it;
  // the frame's uniforms go to each program once per frame, when first used.
  LitProgram& LitFor(uint32_t features, std::string& err) {
    // A failed variant stays in the map with program 0. Later calls find it and return without
    // building again, so err is filled, and UseLit logs, only on the first try.
    auto [it, fresh] = litPrograms.try_emplace(features);
    LitProgram& p = it->second;
    if (!fresh) return p;
    std::string why;
    p.u.program = Link(kLitVs, kLitFs, why, LitPreamble(features));
    if (!why.empty()) {
      // A program name exists even after a failed link; it is deleted here and 0 marks the variant
      // as unusable.
      glDeleteProgram(p.u.program);
      p.u.program = 0;
      err += why;
    }
    return p;
  }

  LitProgram* UseLit(uint32_t features, const RenderFrame& f) {
    std::string err;
    LitProgram& p = LitFor(features, err);
    if (!err.empty()) Log::Error("GL lit shader variant {:#x} failed to build (its draws are skipped): {}", features, err);
    if (!p.u.program) return nullptr;
    if (&p != current) {
      glUseProgram(p.u.program);
      current = &p;
      lastMaterial = nullptr;
    }
    if (p.frame != epoch) {
      p.frame = epoch;
      p.projMask = ~0u;
      glUniformMatrix4fv(p.u["uViewProj"], 1, GL_FALSE, glm::value_ptr(f.viewProjection));
      glUniform3fv(p.u["uLightDir"], 1, glm::value_ptr(f.lightDirection));
      glUniform3fv(p.u["uLightColor"], 1, glm::value_ptr(f.lightColor));
      glUniform3fv(p.u["uAmbient"], 1, glm::value_ptr(f.ambient));
      glUniform3fv(p.u["uCamPos"], 1, glm::value_ptr(f.cameraPosition));
      glUniform3fv(p.u["uFogColor"], 1, glm::value_ptr(f.fogColor));
      if (f.fogRange.y > 0) glUniform2f(p.u["uFog"], f.fogRange.x, f.fogRange.y);
      else glUniform2f(p.u["uFog"], f.farClip * 0.55f, f.farClip);
      glUniform1f(p.u["uTime"], f.time);
    }
    return &p;
  }

  // Only the circles that reach an item go to its draw: every pixel of a
  // receiving mesh loops over the circles it is given, and a terrain chunk
  // is touched by one or two of them at most.
  static uint32_t ProjectorsReaching(const yishou::DrawItem& it, const RenderFrame& f) {
    // Eight is the size of the shader's arrays; circles past the eighth are not drawn.
    const int n = std::min<int>(int(f.projectors.size()), 8);
    uint32_t mask = 0;
    for (int i = 0; i < n; ++i) {
      const ProjectorItem& p = f.projectors[i];
      // The point of the item's box nearest to the circle's centre. With the centre at x = 12, the
      // box ending at x = 10 and equal z, the gap is 2, so a radius of 3 reaches it and a radius
      // of 1 doesn't.
      const glm::vec3 c = glm::clamp(p.position, it.bounds.min, it.bounds.max);
      const glm::vec2 d(c.x - p.position.x, c.z - p.position.z);
      // The same height range as the shader's test, from half a unit above the centre to `depth`
      // below it. If one changes the other must follow, or circles get cut off at item borders.
      const bool below = it.bounds.min.y <= p.position.y + 0.5f && it.bounds.max.y >= p.position.y - p.depth;
      if (below && glm::dot(d, d) <= p.radius * p.radius) mask |= 1u << i;
    }
    return mask;
  }

  void UploadProjectors(LitProgram& p, uint32_t mask, const RenderFrame& f) {
    // The arrays stay in the program between draws, so neighbours touched by the same circles need
    // no new upload.
    if (mask == p.projMask) return;
    p.projMask = mask;
    glm::vec4 proj[8], projColor[8];
    glm::vec2 projParam[8];
    // Packs the chosen circles to the front: mask 0b101 puts circles 0 and 2 in slots 0 and 1 and
    // gives a count of 2. The shader loops up to that count, so it doesn't read the slots after
    // it.
    int k = 0;
    for (int i = 0; i < std::min<int>(int(f.projectors.size()), 8); ++i)
      if (mask & (1u << i)) {
        const ProjectorItem& c = f.projectors[i];
        proj[k] = glm::vec4(c.position, c.radius);
        projColor[k] = c.color;
        projParam[k++] = {c.depth, c.rimWidth};
      }
    glUniform4fv(p.u["uProj"], 8, glm::value_ptr(proj[0]));
    glUniform4fv(p.u["uProjColor"], 8, glm::value_ptr(projColor[0]));
    glUniform2fv(p.u["uProjParam"], 8, glm::value_ptr(projParam[0]));
    glUniform1i(p.u["uProjCount"], k);
  }

  // The features a material asks for (cached for runs of the same material).
  uint32_t MaterialFeatures(const Material& m) {
    // Compares addresses, so a material must not change while a frame is drawn. DrawScene clears
    // the cache at the start of each frame to pick up edits made in between.
    if (&m == featuresOf) return materialFeatures;
    const std::string& sh = m.shader();
    uint32_t r = 0;
    if (sh == Shaders::Unlit || sh == Shaders::Projector) r |= kUnlit;
    if (sh == Shaders::Water) r |= kWater;
    if (m.IsKeywordEnabled("_ALPHATEST_ON")) r |= kAlphaTest;
    // A variant that can discard is chosen only when the material really dissolves, so that other
    // draws keep the early depth test.
    if (m.GetFloat("_DissolveAmount", 0) > 0) r |= kDissolve;
    if (m.IsKeywordEnabled("_ALPHAPREMULTIPLY_ON")) r |= kPremul;
    if (sh == Shaders::InnerGloss && m.GetFloat("_FresnelBright", 0) != 0) r |= kFresnel;
    featuresOf = &m;
    materialFeatures = r;
    return r;
  }
  // The material that materialFeatures describes; null when nothing is cached.
  const Material* featuresOf = nullptr;
  uint32_t materialFeatures = 0;
  // The material whose uniforms, blending and depth writes are in force; null makes DrawGroup
  // apply the next one in full.
  const Material* lastMaterial = nullptr;
  // The lit program in use as far as UseLit knows; null after another program was bound.
  LitProgram* current = nullptr;

  // Sets uniforms on the program in use, so p must have come from UseLit just before. Blending and
  // depth writes are global state and stay until the next material or pass changes them.
  void ApplyMaterial(LitProgram& p, const Material& m) {
    const std::string& sh = m.shader();
    const bool water = sh == Shaders::Water;
    if (water) {
      glUniform1f(p.u["uWaveHeight"], m.GetFloat("_WaveHeight", 0.15f));
      glUniform1f(p.u["uWaveSpeed"], m.GetFloat("_WaveSpeed", 1));
    }
    glUniform1f(p.u["uCutoff"], m.GetFloat("_Cutoff", 0.5f));
    glUniform1f(p.u["uDissolve"], m.GetFloat("_DissolveAmount", 0));
    glUniform1f(p.u["uFresnel"], sh == Shaders::InnerGloss ? m.GetFloat("_FresnelBright", 0) : 0.f);
    glUniform3fv(p.u["uFresnelColor"], 1, glm::value_ptr(glm::vec3(m.GetColor("_FresnelColor", glm::vec4(1)))));
    // Blend and depth writes from the material's own switches; water and
    // ground circles always blend.
    int src = m.GetInt("_SrcBlend", 1), dst = m.GetInt("_DstBlend", 0);
    // Read even for materials that override it below; with no settings at all a material is
    // opaque: factors 1 and 0, with depth writes.
    bool zwrite = m.GetInt("_ZWrite", 1) != 0;
    if (water || sh == Shaders::Projector) { src = 5; dst = 10; zwrite = false; }
    // One times the source plus zero times the target is a plain overwrite, so blending can be
    // off.
    if (src == 1 && dst == 0) glDisable(GL_BLEND);
    else {
      glEnable(GL_BLEND);
      glBlendFunc(BlendFactor(src), BlendFactor(dst));
    }
    glDepthMask(zwrite ? GL_TRUE : GL_FALSE);
  }

  // One batch: the founder's material and feature set, every member's
  // instance in one call. Items that take ground circles are never batched,
  // so the circles are the founder's own.
  void DrawGroup(const DrawBatch& b, const RenderFrame& f) {
    // b.first counts both in f.items and in the instance buffer, because UploadInstances writes
    // one record per item in the same order.
    const yishou::DrawItem& it = f.items[b.first];
    uint32_t features = MaterialFeatures(*it.material);
    if (f.fog) features |= kFog;
    // An item that takes circles but has none in reach gets the variant without the loop.
    const uint32_t circles = it.receiveProjectors ? ProjectorsReaching(it, f) : 0;
    if (circles) features |= kProjectors;
    // Diffuse light per corner: the ground and the beasts are smooth,
    // matte meshes on which it looks the same as per pixel, at a fraction of
    // the pixel work; water's glint and the rim glow stay per pixel.
    if (!(features & (kUnlit | kWater | kFresnel))) features |= kVertexLit;
    LitProgram* p = UseLit(features, f);
    // The variant failed to build, so the batch is left out and the frame goes on.
    if (!p) return;
    // UseLit may have cleared lastMaterial, so this test has to come after it.
    if (it.material.get() != lastMaterial) {
      ApplyMaterial(*p, *it.material);
      lastMaterial = it.material.get();
    }
    if (circles) UploadProjectors(*p, circles, f);
    DrawInstances(it.mesh, b.first, b.count);
  }

  // Every item's instance in frame order, then the outlined items' again
  // in their outline colour; one upload a frame.
  void UploadInstances(const RenderFrame& f) {
    instances.clear();
    auto add = [&](const yishou::DrawItem& it, glm::vec4 color) {
      // The inverse transpose keeps normals square to the surface under uneven scale: with a scale
      // of (2,1,1) the normal's x is multiplied by 0.5 and not by 2. The shader normalizes the
      // result.
      instances.push_back({it.model, glm::transpose(glm::inverse(glm::mat3(it.model))), color});
    };
    for (const auto& it : f.items) add(it, it.material->GetColor("_Color"));
    // DrawOutlines counts through these records by walking the items with the same test, so order
    // and condition must agree in both places.
    for (const auto& it : f.items)
      if (it.outlineColor.a > 0) add(it, it.outlineColor);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances.size() * sizeof(Instance)), instances.data(), GL_STREAM_DRAW);
  }

  // The mesh `count` times, from instance record `first` on (GL 3.3 has no
  // base instance, so the attributes are pointed at the records instead).
  void DrawInstances(const MeshPtr& mesh, uint32_t first, uint32_t count) {
    // Comes first because an upload inside MeshFor changes both the vertex array and the buffer
    // binding.
    GpuMesh& g = MeshFor(mesh);
    glBindVertexArray(g.vao);
    // glVertexAttribPointer takes its data from the buffer bound here, so this must come before
    // the calls to `point`.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // Byte offset of the first record; adding it to every pointer makes gl_InstanceID 0 read
    // record `first`.
    const size_t base = size_t(first) * sizeof(Instance);
    auto point = [&](GLuint attrib, int size, size_t offset) {
      glVertexAttribPointer(attrib, size, GL_FLOAT, GL_FALSE, sizeof(Instance), (void*)(base + offset));
    };
    // One pointer per matrix column, since glm stores matrices by column just as GLSL reads them.
    for (GLuint c = 0; c < 4; ++c) point(kInstanceAttrib + c, 4, offsetof(Instance, model) + c * sizeof(glm::vec4));
    for (GLuint c = 0; c < 3; ++c) point(kInstanceAttrib + 4 + c, 3, offsetof(Instance, normal) + c * sizeof(glm::vec3));
    point(kInstanceAttrib + 7, 4, offsetof(Instance, color));
    // The null pointer means offset 0 in the index buffer held by the mesh's vertex array.
    glDrawElementsInstanced(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr, GLsizei(count));
    ++drawCalls;
  }

  // Outlines: back faces pushed out along the normals in the marker's colour.
  void DrawOutlines(const RenderFrame& f) {
    // Stays null until the first outlined item, so a frame without outlines changes no GL state.
    LitProgram* p = nullptr;
    // Outline records follow the items' own. With 10 items of which 2 and 7 are outlined, those
    // two use records 10 and 11.
    uint32_t record = uint32_t(f.items.size());
    for (auto& it : f.items) {
      if (it.outlineColor.a <= 0) continue;
      if (!p) {
        // Returns before the cull face is changed, so there is nothing to put back.
        if (!(p = UseLit(kOutline, f))) return;
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        // With front faces culled, the swollen copy shows only its far side, which the object
        // hides except for a rim around its silhouette.
        glCullFace(GL_FRONT);
      }
      // Pixels to metres at the object's distance.
      float px = 2 * it.distance * std::tan(glm::radians(f.fieldOfView) * 0.5f) / float(f.height);
      glUniform1f(p->u["uExtrude"], it.outlineWidth * px);
      DrawInstances(it.mesh, record++, 1);
    }
    if (p) glCullFace(GL_BACK);
  }

  void DrawScene(const RenderFrame& f) {
    glEnable(GL_DEPTH_TEST);
    // Less or equal, because the sky is drawn at exactly the depth the buffer was cleared to and
    // would fail a strict test.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // left-handed world: front faces wind clockwise on screen
    // Other passes have used other programs since the last frame. Clearing this makes the first
    // UseLit bind its program and so drop lastMaterial as well.
    current = nullptr;
    featuresOf = nullptr;
    // Must come before any draw or outline, as they all read their records from this one upload.
    UploadInstances(f);
    size_t b = 0;
    // Stops at the first batch whose queue is 2500 or more, and b carries on from there after the
    // sky. This counts on the batches being sorted by queue.
    for (; b < f.batches.size() && f.items[f.batches[b].first].queue < 2500; ++b) DrawGroup(f.batches[b], f);
    DrawOutlines(f);
    // The sky after the opaque world, at the far plane behind the depth test:
    // only the pixels nothing covers are shaded.
    if (f.sky) DrawSky(f);
    // DrawSky bound its own program and changed blending, so the next batch must bind and apply
    // everything again.
    current = nullptr;
    for (; b < f.batches.size(); ++b) DrawGroup(f.batches[b], f);
    // The last material may have left depth writes off and blending on.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  void DrawSky(const RenderFrame& f) {
    const Material& m = *f.sky;
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    // Inside the near and far clips whatever they are.
    const float radius = std::sqrt(f.nearClip * f.farClip);
    const glm::vec4 tint = m.GetColor("_Tint");
    const float exposure = m.GetFloat("_Exposure", 1);
    auto common = [&](Uniforms& u) {
      glUseProgram(u.program);
      glUniformMatrix4fv(u["uViewProj"], 1, GL_FALSE, glm::value_ptr(f.viewProjection));
      glUniform3fv(u["uCamPos"], 1, glm::value_ptr(f.cameraPosition));
      glUniform1f(u["uRadius"], radius);
      glUniform3fv(u["uSunDir"], 1, glm::value_ptr(f.lightDirection));
      glUniform4fv(u["uTint"], 1, glm::value_ptr(tint));
      glUniform1f(u["uExposure"], exposure);
    };
    common(sky);
    glUniform3fv(sky["uTop"], 1, glm::value_ptr(glm::vec3(m.GetColor("_SkyTop"))));
    glUniform3fv(sky["uHorizon"], 1, glm::value_ptr(glm::vec3(m.GetColor("_SkyHorizon"))));
    glUniform3fv(sky["uGround"], 1, glm::value_ptr(glm::vec3(m.GetColor("_GroundColor"))));
    const float turn = glm::radians(m.GetFloat("_Rotation", 0));
    glUniform2f(sky["uRotation"], std::cos(turn), std::sin(turn));
    glBindVertexArray(skyVao);
    glDrawElements(GL_TRIANGLES, skyCount, GL_UNSIGNED_INT, nullptr);
    ++drawCalls;
    // The disc, added where it falls on the sky.
    const float sunSize = std::clamp(m.GetFloat("_SunSize", 0.04f), 0.f, 20.f);
    if (sunSize > 0) {
      const float edge = std::acos(std::clamp(1 - sunSize * 0.05f, -1.f, 1.f));
      common(sun);
      glUniform1f(sun["uHalfSize"], std::tan(std::min(edge * 1.1f, glm::radians(60.f))));
      glUniform1f(sun["uSunSize"], sunSize);
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE);
      glBindVertexArray(emptyVao);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      ++drawCalls;
      glDisable(GL_BLEND);
    }
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
  }

  // Draws the off-screen picture over the whole window, which also does the scaling up, so Draw
  // needs no blit in this case.
  void DrawBlur(const RenderFrame& f) {
    // The window has to be bound before fboColor is sampled: reading a texture while drawing into
    // it is undefined in GL.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, f.width, f.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(blur.program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, fboColor);
    glUniform1i(blur["uTex"], 0);
    glUniform2f(blur["uCentre"], f.blurCentre.x, f.blurCentre.y);
    glUniform1f(blur["uStrength"], f.blurStrength);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls;
  }

  // -------------------------------------------------------------------------
  // [SECTION] Overlay: consecutive pieces with one image, one clip and one
  // blend state share a draw.
  //
  // Most of the interface's pixels are the opaque middles of rounded panels
  // and buttons: those go without blending (a blended pixel reads the
  // target too), and quads that paint nothing are left out.

  // Where a quad's texels come from: the atlas page, or a texture of the
  // image's own. Plain colour stays plain (sampling a white texel in the
  // page saved no draws in the world view). Glyph pages stay out: too large,
  // and changed whenever a glyph is added; a program choosing per quad
  // between the page and a glyph page fetches from both on a software
  // rasteriser (45 draws instead of 90 in the world view, but 2.5-3 ms more
  // CPU a frame on two cores).
  struct OverlaySource {
    GLuint tex = 0;               // 0: plain colour, no texture
    int mode = 0;                 // program: 0 plain colour, 1 RGBA, 2 R8 coverage
    glm::vec4 rect{0, 0, 1, 1};   // u0, v0, du, dv: the image's 0..1 in tex
    bool opaque = false;          // every texel's alpha is full
    bool coverage = false;        // a glyph page: always blended
    glm::vec4 solid{0};           // the opaque middle, in the image's uv
  };

  // A part of a quad: its corners and uvs between s0..s1 across and t0..t1 down.
  struct OverlayPiece {
    const Quad2D* quad;
    glm::vec4 st;  // s0, t0, s1, t1
    bool blend;
    OverlaySource src;
  };
  std::vector<OverlayPiece> pieces;
  std::vector<OverlayVertex> overlayVerts;

  static constexpr float kInvisible = 0.5f / 255;  // rounds to nothing in an 8-bit target
  static constexpr float kMinSplitPixels = 4096;   // smaller quads are not worth an extra draw

  OverlaySource SourceFor(const Quad2D& q) {
    const bool image = q.image && q.image->width > 0 && q.image->height > 0;
    const bool r8 = image && q.image->format == PixelFormat::R8;
    // A render target has no texels to pack, and its rows run bottom up (an
    // uploaded image's top down): drawn from its own texture, turned over.
    if (image && q.image->renderTarget)
      return {TextureFor(q.image).tex, 1, glm::vec4(0, 1, 1, -1), false, false, glm::vec4(0)};
    if (RenderSettings::overlayAtlas && image) {
      if (const OverlayAtlas::Slot* slot = atlas.Place(*q.image)) {
        if (!atlasTex) {
          glGenTextures(1, &atlasTex);
          glBindTexture(GL_TEXTURE_2D, atlasTex);
          glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, atlas.size(), atlas.size(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        return {atlasTex, 1, slot->rect, slot->opaque, r8, slot->solid};
      }
    }
    if (!image) return {0, 0, glm::vec4(0, 0, 1, 1), true, false, glm::vec4(0)};
    const GpuTexture& t = TextureFor(q.image);
    return {t.tex, r8 ? 2 : 1, glm::vec4(0, 0, 1, 1), t.opaque, r8, t.solid};
  }

  // The atlas texels written this frame, before anything draws from them.
  void UploadAtlas() {
    const std::vector<glm::ivec4> dirty = atlas.TakeDirty();
    if (!atlasTex || dirty.empty()) return;
    glBindTexture(GL_TEXTURE_2D, atlasTex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, atlas.size());
    for (const glm::ivec4& r : dirty)
      glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.z, r.w, GL_RGBA, GL_UNSIGNED_BYTE,
                      atlas.pixels().data() + (size_t(r.y) * atlas.size() + r.x) * 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }

  void AddPieces(const Quad2D& q) {
    const glm::vec4 whole(0, 0, 1, 1);
    if (!RenderSettings::cheapOverlay) return pieces.push_back({&q, whole, true, SourceFor(q)});
    if (q.color.a < kInvisible) return;
    const OverlaySource src = SourceFor(q);
    if (q.color.a < 1 || src.coverage) return pieces.push_back({&q, whole, true, src});
    if (src.opaque) return pieces.push_back({&q, whole, false, src});
    // The opaque middle in the quad's own 0..1 across and down.
    const glm::vec4& b = src.solid;
    const float du = q.uv.z - q.uv.x, dv = q.uv.w - q.uv.y;
    glm::vec4 m(0);
    if (du > 0 && dv > 0 && b.z > b.x)
      m = glm::clamp(glm::vec4((b.x - q.uv.x) / du, (b.y - q.uv.y) / dv, (b.z - q.uv.x) / du, (b.w - q.uv.y) / dv), 0.f, 1.f);
    const glm::vec2 across = q.corners[1] - q.corners[0], down = q.corners[3] - q.corners[0];
    const float pixels = std::abs(across.x * down.y - across.y * down.x) * (m.z - m.x) * (m.w - m.y);
    if (!(m.z > m.x && m.w > m.y) || pixels < kMinSplitPixels) return pieces.push_back({&q, whole, true, src});
    pieces.push_back({&q, m, false, src});
    for (glm::vec4 rim : {glm::vec4(0, 0, 1, m.y), glm::vec4(0, m.w, 1, 1), glm::vec4(0, m.y, m.x, m.w), glm::vec4(m.z, m.y, 1, m.w)})
      if (rim.z > rim.x && rim.w > rim.y) pieces.push_back({&q, rim, true, src});
  }

  void AddVertices(const OverlayPiece& p) {
    const Quad2D& q = *p.quad;
    const glm::vec4& r = p.src.rect;
    auto at = [&](float s, float t) {
      const glm::vec2 top = glm::mix(q.corners[0], q.corners[1], s), bottom = glm::mix(q.corners[3], q.corners[2], s);
      const glm::vec2 pos = glm::mix(top, bottom, t);
      const glm::vec2 uv(glm::mix(q.uv.x, q.uv.z, s), glm::mix(q.uv.y, q.uv.w, t));
      overlayVerts.push_back({pos.x, pos.y, r.x + uv.x * r.z, r.y + uv.y * r.w, q.color.r, q.color.g, q.color.b, q.color.a});
    };
    at(p.st.x, p.st.y);
    at(p.st.z, p.st.y);
    at(p.st.z, p.st.w);
    at(p.st.x, p.st.w);
  }

  void DrawOverlay(const RenderFrame& f) {
    if (!f.overlay || f.overlay->quads().empty()) return;
    pieces.clear();
    atlas.BeginFrame();
    for (const Quad2D& q : f.overlay->quads()) AddPieces(q);
    UploadAtlas();
    if (pieces.empty()) return;
    overlayVerts.clear();
    for (const OverlayPiece& p : pieces) AddVertices(p);
    glBindVertexArray(overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(overlayVerts.size() * sizeof(OverlayVertex)), overlayVerts.data(), GL_STREAM_DRAW);
    if (overlayIndexQuads < pieces.size()) {
      overlayIndexQuads = std::max(pieces.size(), overlayIndexQuads * 2);
      std::vector<uint32_t> idx;
      idx.reserve(overlayIndexQuads * 6);
      for (uint32_t k = 0; k < overlayIndexQuads; ++k)
        idx.insert(idx.end(), {4 * k, 4 * k + 1, 4 * k + 2, 4 * k, 4 * k + 2, 4 * k + 3});
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, overlayIbo);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (Uniforms& u : overlay) {
      glUseProgram(u.program);
      glUniform2f(u["uScreen"], float(f.width), float(f.height));
      glUniform1i(u["uTex"], 0);
    }
    glActiveTexture(GL_TEXTURE0);
    int inUse = 2;  // the last program set up above
    int blending = -1;
    size_t start = 0;
    while (start < pieces.size()) {
      const Quad2D& q = *pieces[start].quad;
      const bool blend = pieces[start].blend;
      const OverlaySource& src = pieces[start].src;
      size_t end = start + 1;
      while (end < pieces.size() && pieces[end].src.tex == src.tex && pieces[end].src.mode == src.mode &&
             pieces[end].quad->clip == q.clip && pieces[end].blend == blend)
        ++end;
      const int mode = src.mode;
      if (mode != 0) glBindTexture(GL_TEXTURE_2D, src.tex);
      if (mode != inUse) glUseProgram(overlay[inUse = mode].program);
      if (int(blend) != blending) (blending = blend) ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
      glm::vec4 c = q.clip;
      if (c.x <= 0 && c.y <= 0 && c.z >= f.width && c.w >= f.height) glDisable(GL_SCISSOR_TEST);
      else {
        glEnable(GL_SCISSOR_TEST);
        int x0 = int(std::floor(std::max(c.x, 0.f))), y0 = int(std::floor(std::max(c.y, 0.f)));
        int x1 = int(std::ceil(std::min(c.z, float(f.width)))), y1 = int(std::ceil(std::min(c.w, float(f.height))));
        glScissor(x0, f.height - y1, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
      }
      glDrawElements(GL_TRIANGLES, GLsizei((end - start) * 6), GL_UNSIGNED_INT, (void*)(start * 6 * sizeof(uint32_t)));
      ++drawCalls;
      start = end;
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
  }

  void Draw(const RenderFrame& f) {
    drawCalls = 0;
    ++epoch;
    width = f.width;
    height = f.height;
    // The 3D scene goes to a target of its own when it is blurred or drawn
    // smaller than the window (the render scale), then up to the window; the
    // interface is always drawn at the window's own size.
    const float scale = std::clamp(f.renderScale, 0.25f, 1.f);
    const int sceneW = std::max(1, int(std::lround(f.width * scale))), sceneH = std::max(1, int(std::lround(f.height * scale)));
    const bool post = ok && f.hasCamera && f.blurStrength > 0.001f;
    const bool scaled = ok && f.hasCamera && (sceneW != f.width || sceneH != f.height);
    if (post || scaled) EnsureFbo(sceneW, sceneH);
    glBindFramebuffer(GL_FRAMEBUFFER, post || scaled ? fbo : 0);
    glViewport(0, 0, post || scaled ? sceneW : f.width, post || scaled ? sceneH : f.height);
    glDepthMask(GL_TRUE);
    glClearColor(f.clearColor.r, f.clearColor.g, f.clearColor.b, 1);
    // The sky's dome covers every pixel the scene leaves: its colour needs no clear.
    glClear(ok && f.hasCamera && f.sky ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!ok) return;
    if (f.hasCamera) DrawScene(f);
    if (post) DrawBlur(f);
    else if (scaled) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      glBlitFramebuffer(0, 0, sceneW, sceneH, 0, 0, f.width, f.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glViewport(0, 0, f.width, f.height);
    }
    DrawOverlay(f);
    if (++frames % 300 == 0) Sweep();
  }
};

// ---------------------------------------------------------------------------
// [SECTION] Public face
// ---------------------------------------------------------------------------

GlBackend::GlBackend() : impl_(std::make_unique<Impl>()) { impl_->Init(); }
// Defined here, where Impl is complete: unique_ptr must see the whole type to delete it.
GlBackend::~GlBackend() = default;
bool GlBackend::ok() const { return impl_->ok; }
const std::string& GlBackend::error() const { return impl_->error; }
int GlBackend::drawCalls() const { return impl_->drawCalls; }
// Milliseconds spent inside the last Draw on the CPU; the GPU may still be working when it
// returns.
double GlBackend::drawMs() const { return impl_->drawMs; }

// glGetString gives null when it fails, and a std::string can't be made from null, so that case
// returns an empty string.
std::string GlBackend::rendererName() const {
  const GLubyte* s = glGetString(GL_RENDERER);
  return s ? reinterpret_cast<const char*>(s) : "";
}

void GlBackend::Draw(const RenderFrame& frame) {
  // A steady clock, so that a change of the system time can't spoil the measurement.
  const auto t0 = std::chrono::steady_clock::now();
  impl_->Draw(frame);
  impl_->drawMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void GlBackend::DrawToTarget(const RenderFrame& frame, const ImagePtr& target) { impl_->DrawToTarget(frame, target); }
void GlBackend::ReleaseTarget(uint64_t id) { impl_->ReleaseTarget(id); }
Image GlBackend::ReadTarget(const Image& target) { return impl_->ReadTarget(target); }
int GlBackend::liveTargets() const { return int(impl_->targets.size()); }

// Copies the window's picture from the last Draw. Call it before the buffers are swapped, since a
// swap leaves the back buffer's content undefined. The call waits until the GPU has finished
// drawing.
Image GlBackend::ReadPixels() {
  Image img;
  int w = impl_->width, h = impl_->height;
  // Both are zero before the first Draw, and the image then comes back empty.
  if (w <= 0 || h <= 0) return img;
  img.width = w;
  img.height = h;
  img.format = PixelFormat::RGBA8;
  std::vector<uint8_t> raw(size_t(w) * h * 4);
  // The window, not the off-screen target, as that is where the scaled scene and the overlay end
  // up.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  // GL rows run bottom to top; images top to bottom.
  img.pixels.resize(raw.size());
  // Copies row by row in reverse: with 3 rows, image row 0 comes from raw row 2. The size_t casts
  // keep the offsets from overflowing int.
  for (int y = 0; y < h; ++y) std::memcpy(&img.pixels[size_t(y) * w * 4], &raw[size_t(h - 1 - y) * w * 4], size_t(w) * 4);
  // Blending writes to the alpha channel too, so what was read may be below 255 and would make the
  // saved picture see-through.
  for (size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;  // the window is opaque
  return img;
}

}  // namespace yishou
