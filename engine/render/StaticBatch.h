// Static batching: renderers that never move, merged into one mesh per kind
// of material, so that a realm's or a region's props cost a draw or two and
// not one per piece (pieces built with their own meshes cannot share an
// instanced draw). Works on whatever a scene builder put under a root.
#pragma once

namespace yishou {

class GameObject;

struct StaticBatching {
  // Merges the renderers under `root` (root's own included) that are on
  // (enabled, every object from theirs up to root active), opaque and drawn
  // in any order, without distance meshes, ground circles or an outline: per
  // kind of material (Material::DrawsLike) with two members or more, one mesh
  // in root's space with each member's main colour baked into its vertex
  // colours, drawn by one renderer on a new child of root named
  // "StaticBatch". The merged renderers are switched off; their objects stay
  // (colliders and names keep working). The caller vouches that nothing
  // merged moves, changes its mesh or material, or goes away on its own
  // afterwards. Returns how many renderers were merged.
  static int Combine(GameObject* root);
};

}  // namespace yishou
