// The live components of one kind that list themselves (on start or enable),
// so that finding them never walks every object. A destroyed one drops out at
// the next read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/core/Object.h"

namespace yishou {

template <class T> class Registry {
 public:
  void Add(T* c) { items_.emplace_back(c); }
  void Remove(const T* c) {
    std::erase_if(items_, [c](const Handle<T>& h) { return !h || h.Get() == c; });
  }
  size_t size() const { return items_.size(); }
  std::vector<T*> Live() {
    std::erase_if(items_, [](const Handle<T>& h) { return !h; });
    std::vector<T*> out;
    out.reserve(items_.size());
    for (auto& h : items_) out.push_back(h.Get());
    return out;
  }

 private:
  std::vector<Handle<T>> items_;
};

}  // namespace yishou
