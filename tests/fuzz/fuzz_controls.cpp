// The controls file on any bytes: every line is used or refused with its
// number, and what comes out is a usable set of bindings that formats and
// reads back to itself.
#include <cstdint>
#include <cstdlib>

#include "engine/input/BindingsFile.h"

using namespace yishou;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> problems;
  const InputBindings b = BindingsFile::Parse(std::string_view(reinterpret_cast<const char*>(data), size), &problems);
  std::vector<std::string> again;
  const InputBindings back = BindingsFile::Parse(BindingsFile::Format(b), &again);
  for (const std::string& c : b.ControlNames())
    if (back.KeysOf(c) != b.KeysOf(c) || back.ButtonsOf(c) != b.ButtonsOf(c)) std::abort();
  return 0;
}
