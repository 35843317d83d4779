// Properties backed by one preferences key each: every read is a store read
// and every write a store write followed by a flush, so that code can say
// `table.hp += 3` and the value is on disk when the line returns.
#pragma once
#include <glm/glm.hpp>

#include "game/data/PrefKeys.h"

namespace yishou {

class FlushedInt {
 public:
  constexpr explicit FlushedInt(keys::IntKey k) : key_(k) {}
  operator int() const { return Read(key_); }
  int get() const { return Read(key_); }
  FlushedInt& operator=(int v);
  FlushedInt& operator+=(int v) { return *this = get() + v; }
  FlushedInt& operator-=(int v) { return *this = get() - v; }
  FlushedInt(const FlushedInt&) = default;
  // Assigning one property to another copies the stored value (hp = maxHp).
  FlushedInt& operator=(const FlushedInt& o) { return *this = o.get(); }
  const keys::IntKey& key() const { return key_; }

 private:
  keys::IntKey key_;
};

class FlushedFloat {
 public:
  constexpr explicit FlushedFloat(keys::FloatKey k) : key_(k) {}
  operator float() const { return Read(key_); }
  float get() const { return Read(key_); }
  FlushedFloat& operator=(float v);
  FlushedFloat& operator+=(float v) { return *this = get() + v; }
  FlushedFloat& operator-=(float v) { return *this = get() - v; }
  FlushedFloat& operator*=(float v) { return *this = get() * v; }
  FlushedFloat(const FlushedFloat&) = default;
  // Assigning one property to another copies the stored value (hp = maxHp).
  FlushedFloat& operator=(const FlushedFloat& o) { return *this = o.get(); }
  const keys::FloatKey& key() const { return key_; }

 private:
  keys::FloatKey key_;
};

// A vector kept as three float keys "<base>_x", "_y", "_z".
class FlushedVec3 {
 public:
  constexpr explicit FlushedVec3(const char* base) : base_(base) {}
  operator glm::vec3() const { return get(); }
  glm::vec3 get() const;
  FlushedVec3& operator=(const glm::vec3& v);
  FlushedVec3(const FlushedVec3&) = default;
  // Assigning one property to another copies the stored value (hp = maxHp).
  FlushedVec3& operator=(const FlushedVec3& o) { return *this = o.get(); }

 private:
  const char* base_;
};

}  // namespace yishou
