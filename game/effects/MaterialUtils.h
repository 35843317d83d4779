// Outlines around a selected object: adds or re-registers the outline
// markers on the object and its direct children, and turns the outline pass
// of the main camera on or off. One shared instance (the first to start).
#pragma once
#include "engine/core/Component.h"

namespace yishou {

class MaterialUtils : public Component {
 public:
  static MaterialUtils* Instance() { return instance_.Get(); }

  void Add3DOutline(GameObject* object);
  void Remove3DOutline(GameObject* object);

  void Start() override;
  void OnDestroy() override;

 private:
  static inline Handle<MaterialUtils> instance_;
};

}  // namespace yishou
