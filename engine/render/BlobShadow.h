// Soft round shadows under creatures: a dark disc fading to nothing at its
// rim, laid on the ground under the object. Every shadow shares one mesh
// and one material, so a herd of them is one instanced draw. The quality
// preset may switch them all off (BlobShadow::SetEnabled).
#pragma once
#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace yishou {

class GameObject;

class BlobShadow : public Component {
 public:
  static constexpr const char* kTypeName = "BlobShadow";
  // A child "Shadow" of `owner`: an oval `width` by `length` metres just above its feet.
  static BlobShadow* Add(GameObject* owner, float width, float length);
  static void SetEnabled(bool on);  // every shadow, now and later
  static bool enabled();
  static const MeshPtr& SharedMesh();
  static const MaterialPtr& SharedMaterial();

  void OnEnable() override;
  void OnDisable() override;
  ~BlobShadow() override;
};

}  // namespace yishou
