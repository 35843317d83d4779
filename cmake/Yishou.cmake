# Helpers that keep every library, test and benchmark declared the same way.

# The standard and library headers nearly every file reads, compiled once per
# build and shared by every target.
if(YISHOU_PCH)
  set(YISHOU_PCH_HEADERS <algorithm> <array> <chrono> <cmath> <cstdint> <filesystem> <fstream>
    <functional> <map> <memory> <optional> <set> <sstream> <string> <string_view> <unordered_map>
    <vector> <glm/glm.hpp> <glm/gtc/quaternion.hpp> <glm/gtc/matrix_transform.hpp>
    <nlohmann/json.hpp> <spdlog/spdlog.h>)
  add_library(yishou_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
  target_link_libraries(yishou_pch PRIVATE glm::glm nlohmann_json::nlohmann_json spdlog::spdlog)
  target_precompile_headers(yishou_pch PRIVATE ${YISHOU_PCH_HEADERS})
  if(YISHOU_TESTS)
    add_library(yishou_pch_test STATIC ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
    target_link_libraries(yishou_pch_test PRIVATE glm::glm nlohmann_json::nlohmann_json spdlog::spdlog GTest::gtest)
    target_precompile_headers(yishou_pch_test PRIVATE ${YISHOU_PCH_HEADERS} <gtest/gtest.h>)
  endif()
  set(YISHOU_PCH_ON ON)
endif()
macro(yishou_use_pch name from)
  if(YISHOU_PCH_ON)
    target_precompile_headers(${name} REUSE_FROM ${from})
    # The header must see the definitions it was compiled with (spdlog's).
    target_link_libraries(${name} PRIVATE spdlog::spdlog)
    # Inside a precompiled header the standard library no longer counts as a
    # system header, so GCC 12's false bounds alarms in inlined std::string
    # code show up (and, at -O3, overlap alarms); the sanitizer build checks
    # bounds for real.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict)
    endif()
  endif()
endmacro()

# yishou_library(name SOURCES ... DEPS ...): engine/game library rooted at the
# repository so that includes read "engine/core/GameObject.h".
function(yishou_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  yishou_use_pch(${name} yishou_pch)
endfunction()

# yishou_test(name SOURCES ... DEPS ...): one GoogleTest executable under CTest.
function(yishou_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE YISHOU_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  yishou_use_pch(${name} yishou_pch_test)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;YISHOU_CONTENT=${PROJECT_SOURCE_DIR}/content" TIMEOUT 600)
endfunction()

# yishou_bench(name SOURCES ... DEPS ...): one Google Benchmark executable.
function(yishou_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE YISHOU_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  yishou_use_pch(${name} yishou_pch)
endfunction()

# Add every listed sub-folder that exists, so that libraries land one by one.
# -DYISHOU_SKIP="prefs;render" leaves folders of those names out (work in progress).
macro(yishou_subdirs)
  foreach(sub ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/CMakeLists.txt AND NOT sub IN_LIST YISHOU_SKIP)
      add_subdirectory(${sub})
    endif()
  endforeach()
endmacro()
