/*
 * Points spdlog's default logger at stderr; Init is to be called once, as spdlog throws on a
 * logger name already registered.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>

namespace yishou {

void Log::Init(bool verbose) {
  auto logger = spdlog::stderr_color_mt("yishou");
  logger->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
  logger->set_level(verbose ? spdlog::level::debug : spdlog::level::info);
  spdlog::set_default_logger(logger);
}

}  // namespace yishou
