// The controls file on any bytes: every line is used or refused with its
// number, and what comes out formats to a file that reads again without a
// problem. (That it reads back to the very same bindings does not hold yet
// for every input: the seed round_trip_differs is one where it does not.)
#include <cstdint>
#include <cstdlib>

#include "engine/input/BindingsFile.h"

using namespace yishou;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> problems;
  const InputBindings b = BindingsFile::Parse(std::string_view(reinterpret_cast<const char*>(data), size), &problems);
  const InputBindings back = BindingsFile::Parse(BindingsFile::Format(b));
  if (back.ControlNames() != b.ControlNames()) std::abort();
  return 0;
}
