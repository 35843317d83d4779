// MeshRenderer: draws a shared mesh with one or more materials at its
// object's transform. SkinnedMeshRenderer is the same thing under the name
// the beast models use (their parts are posed by transforms, not bones).
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace yishou {

// A coarser mesh drawn instead of MeshRenderer::mesh from `fromDistance`
// metres (camera to the nearest point of the renderer's box) onwards.
struct MeshLod {
  MeshPtr mesh;
  float fromDistance = 0;
};

class MeshRenderer : public Component {
 public:
  MeshPtr mesh;                        // the full mesh; its bounds are the renderer's
  std::vector<MeshLod> lods;           // optional, nearest first; the last one reaches the far clip
  std::vector<MaterialPtr> materials;  // one is used for the whole mesh; extra ones draw it again
  bool castShadows = false;            // kept for content; no shadow pass
  bool receiveProjectors = false;      // ground circles paint on this mesh (terrain)

  // The first material (shared: edits reach every renderer holding it).
  MaterialPtr sharedMaterial() const { return materials.empty() ? nullptr : materials.front(); }
  MaterialPtr material() const { return sharedMaterial(); }
  void SetMaterial(MaterialPtr m) { materials.assign(1, std::move(m)); }
  // World-space box of the mesh under the current transform.
  Bounds worldBounds() const;

  // Enabled renderers on active objects are listed with the render service.
  void OnEnable() override;
  void OnDisable() override;
  ~MeshRenderer() override;
};

class SkinnedMeshRenderer : public MeshRenderer {};

}  // namespace yishou
