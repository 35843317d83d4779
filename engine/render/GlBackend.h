// The OpenGL 3.3 core back end (through libepoxy, keeping to what maps onto
// GLES 3): lit vertex-colour meshes with the material's colour, one
// instanced draw per batch of the frame (model, normal matrix and colour per
// instance), blend modes, alpha test and dissolve; the procedural sky;
// waving water; ground circles from projectors; inverted-hull outlines; an
// optional radial-blur pass; the 2D overlay (textured quads with
// scissor); and render targets (a framebuffer of a colour texture and a
// depth buffer shared by the targets of one size). Needs a current GL context when created, drawn and destroyed.
#pragma once
#include <memory>
#include <string>

#include "engine/render/RenderSystem.h"

namespace yishou {

class GlBackend : public RenderBackend {
 public:
  GlBackend();
  ~GlBackend() override;
  // False when the shaders did not build (see error()); Draw then only clears.
  bool ok() const;
  const std::string& error() const;
  std::string rendererName() const;  // GL_RENDERER, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"

  const char* name() const override { return "gl"; }
  void Draw(const RenderFrame& frame) override;
  Image ReadPixels() override;
  void DrawToTarget(const RenderFrame& frame, const ImagePtr& target) override;
  void ReleaseTarget(uint64_t id) override;
  Image ReadTarget(const Image& target) override;
  int liveTargets() const;  // render targets holding GPU memory
  int drawCalls() const;  // of the last frame
  // Main-thread milliseconds the last frame spent in Draw (state, uploads and
  // the calls themselves; a software rasteriser's own threads not counted).
  double drawMs() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace yishou
