// Screen-space draw list the interface fills each frame and the renderer
// draws over the 3D view, in submission order. Coordinates are pixels with
// the origin at the top left of the window.
#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "engine/render/Image.h"

namespace yishou {

struct Quad2D {
  glm::vec2 corners[4];        // top-left, top-right, bottom-right, bottom-left (allows rotation)
  glm::vec4 uv{0, 0, 1, 1};    // u0, v0, u1, v1 in 0..1 of the image
  glm::vec4 color{1};          // multiplied with the texel; an R8 image is coverage (alpha)
  ImagePtr image;              // null = plain colour
  glm::vec4 clip{-1e9f, -1e9f, 1e9f, 1e9f};  // x0, y0, x1, y1 scissor in pixels
};

class DrawList2D {
 public:
  void Clear() { quads_.clear(); }
  void Add(const Quad2D& q) { quads_.push_back(q); }
  // Axis-aligned helper.
  void AddRect(glm::vec2 min, glm::vec2 max, glm::vec4 color, ImagePtr image = nullptr,
               glm::vec4 uv = {0, 0, 1, 1}) {
    Quad2D q;
    q.corners[0] = min;
    q.corners[1] = {max.x, min.y};
    q.corners[2] = max;
    q.corners[3] = {min.x, max.y};
    q.uv = uv;
    q.color = color;
    q.image = std::move(image);
    quads_.push_back(std::move(q));
  }
  const std::vector<Quad2D>& quads() const { return quads_; }
  // The one list drawn over the 3D view this frame.
  static DrawList2D& Overlay() { static DrawList2D d; return d; }
  // False while the installed back end draws nothing (RenderSystem keeps it):
  // the interface then leaves the overlay empty instead of filling it for nobody.
  static inline bool overlayWanted = true;

 private:
  std::vector<Quad2D> quads_;
};

}  // namespace yishou
