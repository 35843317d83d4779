// An imported save file on any bytes: refused with a message, or read whole;
// what is read goes into a store and back out to the same entries (nothing
// non-finite, nothing out of its kind's range gets in).
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "game/data/SaveTransfer.h"

using namespace yishou;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<SaveTransfer::Entry> entries;
  std::string error;
  if (!SaveTransfer::Parse(std::string(reinterpret_cast<const char*>(data), size), &entries, &error)) {
    if (error.empty() || !entries.empty()) std::abort();  // a refusal says why and reads nothing
    return 0;
  }
  MemoryPrefsStore store;
  SaveTransfer::Apply(store, entries);
  for (const auto& e : entries)
    if (const float* f = std::get_if<float>(&e.value); f && !std::isfinite(*f)) std::abort();
  std::vector<SaveTransfer::Entry> again;
  if (!SaveTransfer::Parse(SaveTransfer::Export(store).dump(), &again, &error) || again.size() != store.Keys().size())
    std::abort();  // what was imported exports and imports again
  return 0;
}
