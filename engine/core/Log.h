// The platform log: spdlog underneath, plus counters of warnings and errors
// so that headless CI runs can fail on any of them (--strict).
#pragma once
#include <spdlog/spdlog.h>

namespace yishou {

struct Log {
  template <class... A> static void Info(spdlog::format_string_t<A...> f, A&&... a) { spdlog::info(f, std::forward<A>(a)...); }
  template <class... A> static void Warn(spdlog::format_string_t<A...> f, A&&... a) { ++warnings; spdlog::warn(f, std::forward<A>(a)...); }
  template <class... A> static void Error(spdlog::format_string_t<A...> f, A&&... a) { ++errors; spdlog::error(f, std::forward<A>(a)...); }
  template <class... A> static void Debug(spdlog::format_string_t<A...> f, A&&... a) { spdlog::debug(f, std::forward<A>(a)...); }
  // Log lines to stderr (stdout stays free for scenario output).
  static void Init(bool verbose);
  static inline int warnings = 0;
  static inline int errors = 0;
};

}  // namespace yishou
