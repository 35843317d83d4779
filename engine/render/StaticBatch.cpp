// Static batching: gather the pieces, group them by material kind, merge.
#include "engine/render/StaticBatch.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Outline.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderSystem.h"

namespace yishou {

namespace {
// On from `root`'s point of view: the renderer and each object up to root.
bool OnUnder(const MeshRenderer& r, const Transform& root) {
  if (!r.enabled()) return false;
  // Each object's own flag is read, root's included, so an inactive parent above root does not
  // matter; a renderer outside root runs off the top and fails.
  for (const Transform* t = &r.transform(); t; t = t->parent()) {
    if (!t->gameObject()->activeSelf()) return false;
    if (t == &root) return true;
  }
  return false;
}

// A batch is one mesh with one material, so a piece that swaps meshes by distance, takes ground
// circles or has an outline must stay on its own.
bool Mergeable(const MeshRenderer& r, const Transform& root) {
  if (!r.mesh || r.mesh->indices.empty() || r.materials.size() != 1 || !r.materials[0]) return false;
  if (!r.lods.empty() || r.receiveProjectors || r.gameObject()->GetComponent<Outline>()) return false;
  return OrderFree(*r.materials[0]) && OnUnder(r, root);
}
}  // namespace

int StaticBatching::Combine(GameObject* root) {
  if (!root) return 0;
  const Transform& base = root->transform();
  struct Group {
    MaterialPtr material;
    std::vector<MeshRenderer*> members;
  };
  std::vector<Group> groups;
  for (MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>(true)) {
    if (!Mergeable(*r, base)) continue;
    const Material& m = *r->materials[0];
    // Only the group's first material is compared, and that one is later cloned for the batch.
    auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.material->DrawsLike(m); });
    if (g == groups.end()) g = groups.insert(groups.end(), Group{r->materials[0], {}});
    g->members.push_back(r);
  }
  const glm::mat4 toRoot = glm::inverse(base.localToWorldMatrix());
  int merged = 0;
  for (Group& g : groups) {
    // A lone piece keeps its own renderer, as merging it would save no draw.
    if (g.members.size() < 2) continue;
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "StaticBatch";
    for (MeshRenderer* r : g.members) {
      const glm::mat4 m = toRoot * r->transform().localToWorldMatrix();
      // Marks where this piece's indices start, so the swap below flips only its own triangles:
      // (0, 1, 2) becomes (0, 2, 1).
      const size_t first = mesh->indices.size();
      mesh->Append(*r->mesh, m, r->materials[0]->GetColor("_Color"));
      // A mirrored piece winds the other way round.
      if (glm::determinant(glm::mat3(m)) < 0)
        for (size_t i = first; i + 2 < mesh->indices.size(); i += 3) std::swap(mesh->indices[i + 1], mesh->indices[i + 2]);
      // Left on, the piece would be drawn twice; being off also keeps it out of a later Combine.
      r->SetEnabled(false);
      ++merged;
    }
    // A clone, since whitening the shared material would recolour the other renderers that hold
    // it.
    MaterialPtr material = g.material->Clone();
    material->SetColor(glm::vec4(1));  // each member's colour is in its vertices
    GameObject* holder = GameObject::Create("StaticBatch", root);
    auto* renderer = holder->AddComponent<MeshRenderer>();
    renderer->mesh = std::move(mesh);
    renderer->SetMaterial(std::move(material));
  }
  return merged;
}

}  // namespace yishou
