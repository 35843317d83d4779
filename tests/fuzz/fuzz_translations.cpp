// The translation catalogue and its look-up on any bytes: up to the first
// NUL byte a PO file, after it texts to look up, one a line. Placeholder
// patterns are matched in one pass whatever they hold (a timeout here is a
// backtracking match).
#include <cstdint>
#include <string_view>

#include "game/data/Localization.h"

using namespace yishou;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const size_t nul = all.find('\0');
  std::vector<std::string> errors;
  const PoCatalog cat = PoCatalog::Parse(all.substr(0, nul), &errors);
  if (nul == std::string_view::npos) return 0;
  std::string_view texts = all.substr(nul + 1);
  while (!texts.empty()) {
    const size_t end = std::min(texts.find('\n'), texts.size());
    cat.Lookup(std::string(texts.substr(0, end)));
    texts.remove_prefix(std::min(end + 1, texts.size()));
  }
  return 0;
}
