# Helpers that keep every library, test and benchmark declared the same way.

# yishou_library(name SOURCES ... DEPS ...): engine/game library rooted at the
# repository so that includes read "engine/core/GameObject.h".
function(yishou_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# yishou_test(name SOURCES ... DEPS ...): one GoogleTest executable under CTest.
function(yishou_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE YISHOU_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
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
