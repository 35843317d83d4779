# The switches the game reads at run time, fixed per build and written into
# yishou_build_config.h (game/host/BuildConfig.h reads it). CMakePresets.json
# sets them for each target; a plain configure gets the developer's values,
# with a Release build counted as a release as before.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  set(yishou_release_default ON)
else()
  set(yishou_release_default OFF)
endif()
option(YISHOU_RELEASE "A build for players: the developer overlay measures and shows nothing" ${yishou_release_default})
option(YISHOU_LOCK_FPS "Cap the frame rate at YISHOU_FRAME_CAP when the game starts" ON)
set(YISHOU_FRAME_CAP 60 CACHE STRING "Frames per second of the cap (with YISHOU_LOCK_FPS)")
option(YISHOU_ALLOW_DOWNLOADS "Let --native-ad-base turn the advert picture downloads on" ON)
set(YISHOU_BUILD_PRESET "custom" CACHE STRING "Name of the preset this build came from (shown by --version)")
# A binary run from its build tree finds the source tree's content; an
# installed or packaged one must not carry the builder's paths at all.
option(YISHOU_SOURCE_TREE_CONTENT "Let binaries in the build tree use the source tree's content" ON)

if(NOT YISHOU_FRAME_CAP MATCHES "^[0-9]+$" OR YISHOU_FRAME_CAP LESS 10 OR YISHOU_FRAME_CAP GREATER 1000)
  message(FATAL_ERROR "YISHOU_FRAME_CAP must be a whole number from 10 to 1000, not \"${YISHOU_FRAME_CAP}\"")
endif()

set(YISHOU_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/cmake/BuildConfig.h.in ${YISHOU_GENERATED_DIR}/yishou_build_config.h)

# The package build carries the hardening a distribution expects of a binary
# (checked by lintian); day-to-day builds stay as they are, for their caches.
option(YISHOU_HARDEN "Fortified library calls, stack protector, full RELRO" OFF)
if(YISHOU_HARDEN)
  add_compile_options(-D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
