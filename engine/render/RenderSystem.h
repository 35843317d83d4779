// The render service: each frame (Hook::Render) it advances the camera
// effects and floating texts, gathers what the main camera sees into a
// RenderFrame (culled by the far clip, sorted by queue, repeated meshes
// grouped into batches that draw as one instanced call) and hands it to the
// installed back end: NullBackend (tests, --headless: keeps the frame, draws
// nothing) or GlBackend (engine_render_gl). Install again after Runtime::Reset.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Draw2D.h"
#include "engine/render/Image.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace yishou {

class MeshRenderer;
class Outline;

struct DrawItem {
  MeshPtr mesh;
  MaterialPtr material;
  glm::mat4 model{1};
  int queue = 2000;
  float distance = 0;            // camera to bounds centre
  Bounds bounds;                 // world space
  bool receiveProjectors = false;
  glm::vec4 outlineColor{0};     // alpha 0: no outline
  float outlineWidth = 0;        // pixels
};

// Items [first, first + count) of a frame, drawn by one instanced call: one
// mesh, one queue, materials that differ at most in their main colour (it
// goes per instance), and no ground circles (those are picked per item).
struct DrawBatch {
  uint32_t first = 0, count = 0;
};

struct ProjectorItem {
  glm::vec3 position{0};
  float radius = 1;
  float depth = 50;
  glm::vec4 color{1};
  float rimWidth = 0.12f;
};

struct RenderFrame {
  int width = 1280, height = 720;
  bool hasCamera = false;
  glm::mat4 view{1}, projection{1}, viewProjection{1};
  glm::vec3 cameraPosition{0};
  float nearClip = 0.3f, farClip = 1000, fieldOfView = 60;
  glm::vec4 clearColor{0, 0, 0, 1};
  MaterialPtr sky;               // null: clear to clearColor
  glm::vec3 lightDirection{0, -1, 0};
  glm::vec3 lightColor{1};
  glm::vec3 ambient{0.4f};
  bool fog = true;
  glm::vec3 fogColor{0.75f, 0.85f, 0.95f};
  glm::vec2 fogRange{0};         // start, end in metres; end 0: from 0.55 of the far clip to the far clip
  std::vector<DrawItem> items;   // queue ascending; opaque near first, transparent far first
  std::vector<DrawBatch> batches;  // cover items in order, one draw each
  std::vector<ProjectorItem> projectors;
  float renderScale = 1;         // the 3D scene's share of the window's size (the interface stays whole)
  float blurStrength = 0;
  glm::vec2 blurCentre{0.5f};
  const DrawList2D* overlay = nullptr;
  float time = 0;
  // Bookkeeping for tests and benchmarks.
  int renderersSeen = 0, culled = 0, triangles = 0;
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual const char* name() const = 0;
  virtual void Draw(const RenderFrame& frame) = 0;
  // The last drawn frame as RGBA8, rows top to bottom; empty when nothing was drawn.
  virtual Image ReadPixels() { return {}; }
  // False when the back end neither draws nor keeps frames: the frame and
  // the interface's draw list are then not gathered at all.
  virtual bool wantsFrames() const { return true; }
  // Render targets (an Image with renderTarget set): the frame drawn into
  // the target at its size, cleared first to the frame's clear colour,
  // alpha included (the overlay and the sky are not drawn). Its texture is
  // made on first use, made again when the image's size changed, and given
  // back by ReleaseTarget or once nobody holds the image.
  virtual void DrawToTarget(const RenderFrame& frame, const ImagePtr& target) { (void)frame; (void)target; }
  virtual void ReleaseTarget(uint64_t id) { (void)id; }
  // The target's texels as RGBA8, rows top to bottom, alpha kept; empty when none.
  virtual Image ReadTarget(const Image& target) { (void)target; return {}; }
};

// Keeps the last frame and a count; draws nothing. With keepFrames off (a
// headless game, where nobody reads the frame) it only counts. Render
// targets are kept as the state a real back end would hold for them.
class NullBackend : public RenderBackend {
 public:
  NullBackend() = default;
  explicit NullBackend(bool keep) : keepFrames(keep) {}
  const char* name() const override { return "null"; }
  void Draw(const RenderFrame& frame) override { last = frame; ++frames; }
  bool wantsFrames() const override { return keepFrames; }
  void DrawToTarget(const RenderFrame& frame, const ImagePtr& target) override;
  void ReleaseTarget(uint64_t id) override;
  RenderFrame last;
  int frames = 0;
  bool keepFrames = true;
  struct Target {
    int width = 0, height = 0;
    int draws = 0, allocations = 0;  // an allocation for the first draw and for each new size
    RenderFrame last;
  };
  std::map<uint64_t, Target> targets;  // live targets by image id
  int targetsReleased = 0;
};

// A view drawn into a render target: a camera looking from `eye` at
// `target`, its own light, and the renderers given (drawn whether or not
// their objects are active, so a model can be pictured without showing up
// in the world).
struct OffscreenView {
  glm::vec3 eye{0, 0, -5}, target{0};
  float fieldOfView = 30, nearClip = 0.05f, farClip = 200;
  glm::vec4 clearColor{0, 0, 0, 0};  // transparent: the picture lies over whatever the interface draws below
  glm::vec3 lightDirection{0.5f, -0.8f, -0.4f};
  glm::vec3 lightColor{0.85f};
  glm::vec3 ambient{0.5f};
  std::vector<const MeshRenderer*> renderers;
};

// The view of `renderers` from a direction (unit, from the subject to the
// eye) that fits their vertices in a picture of aspect `aspect` with a
// `margin` share of room (0.1: a tenth), the box's centre in the middle.
OffscreenView FrameRenderers(std::vector<const MeshRenderer*> renderers, glm::vec3 fromDirection,
                             float fieldOfView = 30, float aspect = 1, float margin = 0.08f);
// The same for a box of one's own choosing (a head, a turning body's reach).
OffscreenView FrameBox(const Bounds& box, glm::vec3 fromDirection, float fieldOfView = 30, float aspect = 1,
                       float margin = 0.08f);
// The world box round the renderers' meshes (a unit box round the origin when none has one).
Bounds RenderersBounds(const std::vector<const MeshRenderer*>& renderers);
// The same fit for points (a model's vertices): tighter than a box, whose
// corners stick out far past a long body seen at an angle, and centred on
// what the points show rather than on their box.
OffscreenView FramePoints(const std::vector<glm::vec3>& points, glm::vec3 fromDirection, float fieldOfView = 30,
                          float aspect = 1, float margin = 0.08f);
// Up to about `most` of the renderers' vertices in world space, evenly picked.
std::vector<glm::vec3> RendererPoints(const std::vector<const MeshRenderer*>& renderers, size_t most = 6000);

struct RenderSystem {
  // Takes the back end and hooks the frame loop's render step (calling
  // again replaces both).
  static void Install(std::unique_ptr<RenderBackend> backend);
  static RenderBackend* backend();
  static void Shutdown();  // drops the back end (before its GL context goes)
  // Gathers the frame as the main camera sees it (no time passes).
  static RenderFrame BuildFrame();
  // Builds and draws one frame now; false without a back end.
  static bool RenderNow();
  // Renders now and saves the picture as PNG; false (logged) when it cannot.
  static bool Screenshot(const std::string& path);
  static const RenderFrame& lastFrame();

  // --- render targets ---
  // A target of w × h (clamped to 1..4096); a sprite over its image shows it.
  static ImagePtr CreateTarget(int width, int height);
  // A new size; the back end allocates it afresh on the next draw.
  static void ResizeTarget(Image& target, int width, int height);
  // Gives the target's texture back now and empties the pointer.
  static void DestroyTarget(ImagePtr& target);
  // Draws the view into the target; false (nothing drawn) without a back
  // end, for an image that is no render target, or a back end that draws nothing.
  static bool RenderToTexture(const ImagePtr& target, const OffscreenView& view);
  static Image ReadTarget(const ImagePtr& target);
  // The frame RenderToTexture draws for `view` at w × h.
  static RenderFrame BuildFrame(const OffscreenView& view, int width, int height);
  // Whether an installed back end draws frames (headless runs draw none).
  static bool FramesAreDrawn();

  // --- registry kept by MeshRenderer ---
  static void Register(MeshRenderer* r);
  static void Unregister(MeshRenderer* r);
  static const std::vector<MeshRenderer*>& Renderers();
};

// Picks the render scale from the real time between drawn frames: a run of
// frames slower than the frame cap's period steps it down towards the
// preset's floor, a run that keeps time steps it back up to 1. Smoothed and
// held between steps so that one slow frame changes nothing and the picture
// does not flicker between sizes. Each step down is on trial: unless frames
// got faster by the hold's end it is undone, and none is tried for a while.
struct RenderScaleGovernor {
  static constexpr float kSlow = 1.25f, kFast = 1.1f;  // of the target period
  static constexpr float kStepDown = 0.1f, kStepUp = 0.05f;
  static constexpr float kHold = 0.5f;                 // seconds between steps
  static constexpr float kGain = 0.95f;                // a step down must bring the frame under this share
  static constexpr float kRetry = 20;                  // seconds without steps down after one that bought nothing
  float smoothed = 0;  // seconds a frame
  float sinceStep = 0;
  float trialFrom = 0;    // the scale before the step down on trial (0: none)
  float trialBefore = 0;  // the smoothed frame when it was taken
  float noGainLeft = 0;   // seconds before a step down is tried again
  // The scale for the next frame, after a frame of `frameSeconds`.
  float Step(float scale, float floor, float frameSeconds, float targetSeconds);
};

// Opaque, written to depth and not blended: what it leaves on screen does
// not depend on when it is drawn, so its draw may move to an earlier one's
// (or into another's mesh).
bool OrderFree(const Material& m);

// PNG through stb_image_write; R8 images are saved as grey.
bool SavePng(const Image& image, const std::string& path);

}  // namespace yishou
