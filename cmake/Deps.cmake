# Third-party libraries, all from Debian packages (see scripts/setup).
# Bullet's CMake config is broken on Debian, Recast ships neither pkg-config
# nor a config file, ImGui/epoxy/stb come through pkg-config.
find_package(PkgConfig REQUIRED)
find_package(SDL2 REQUIRED)
find_package(SDL2_mixer QUIET)
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
find_package(SQLite3 REQUIRED)  # target SQLite::SQLite3
find_package(nlohmann_json REQUIRED)
find_package(glm REQUIRED)
find_package(spdlog REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
if(NOT TARGET SDL2_mixer::SDL2_mixer)
  pkg_check_modules(SDL2MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
  add_library(SDL2_mixer::SDL2_mixer ALIAS PkgConfig::SDL2MIXER)
endif()

find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
foreach(part Recast Detour DetourCrowd DetourTileCache)
  find_library(RECAST_${part}_LIB ${part} REQUIRED)
endforeach()
add_library(yishou_recast INTERFACE)
target_include_directories(yishou_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
target_link_libraries(yishou_recast INTERFACE ${RECAST_DetourCrowd_LIB} ${RECAST_DetourTileCache_LIB}
  ${RECAST_Detour_LIB} ${RECAST_Recast_LIB})

if(YISHOU_TESTS)
  find_package(GTest REQUIRED)
endif()
if(YISHOU_BENCH)
  find_package(benchmark REQUIRED)
endif()
