# Shared build settings and helpers for every area of the project.

set(LOOM_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

if(LOOM_SANITIZE STREQUAL "address-undefined")
  set(LOOM_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
                           -fno-omit-frame-pointer)
elseif(LOOM_SANITIZE STREQUAL "thread")
  set(LOOM_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT LOOM_SANITIZE STREQUAL "")
  message(FATAL_ERROR "Unknown LOOM_SANITIZE value: ${LOOM_SANITIZE}")
endif()
add_compile_options(${LOOM_SANITIZER_FLAGS})
add_link_options(${LOOM_SANITIZER_FLAGS})

# loom_library(NAME SOURCES ... [DEPS ...]): a static library of one area, included from the root.
function(loom_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${LOOM_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# loom_test(NAME SOURCES ... [DEPS ...]): a GoogleTest binary registered with CTest.
function(loom_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${LOOM_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# loom_benchmark(NAME SOURCES ... [DEPS ...]): a Google Benchmark program; built, not run by CI.
function(loom_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${LOOM_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark_main)
endfunction()

# loom_shared_library(NAME AREAS ...): a deliverable made whole of the given area libraries.
function(loom_shared_library name)
  cmake_parse_arguments(ARG "" "" "AREAS" ${ARGN})
  add_library(${name} SHARED)
  foreach(area IN LISTS ARG_AREAS)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:${area}>)
  endforeach()
  target_link_libraries(${name} PRIVATE ${ARG_AREAS})
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
endfunction()
