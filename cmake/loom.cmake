# Shared build settings and helpers for every area of the project.
#
# What the helpers read is kept in the cache, not in this folder's variables: a parent project
# that adds this one with add_subdirectory calls them from folders where those are out of scope.
set(LOOM_SOURCE_ROOT ${PROJECT_SOURCE_DIR} CACHE INTERNAL "The project's source root")
set(LOOM_BINARY_ROOT ${PROJECT_BINARY_DIR} CACHE INTERNAL "The project's build root")

set(warnings -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
option(LOOM_WERROR "Treat warnings in the project's own code as errors" OFF)
if(LOOM_WERROR)
  list(APPEND warnings -Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # The lock annotations (platform/base/thread_annotations.h) mean something to clang only.
  list(APPEND warnings -Wthread-safety)
endif()
set(LOOM_WARNINGS ${warnings} CACHE INTERNAL "Warning options of the project's own code")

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
# Code built for a wider instruction set must give the bytes the plain code gives, so no
# multiply and add is fused where only the wider set has the instruction for it.
add_compile_options(-ffp-contract=off)

# Options of test and benchmark code in debug builds. The framework's macros make optimising it
# the largest cost of a build, and it gains nothing from it. For the same reason it goes without
# the undefined-behaviour checks of null and misaligned pointers, a fifth of its compile time:
# the address checks still report a null dereference there, and library code keeps every check.
set(test_options $<$<CONFIG:Debug>:-O0>)
if(LOOM_SANITIZE STREQUAL "address-undefined")
  list(APPEND test_options -fno-sanitize=null,alignment)
endif()
set(LOOM_TEST_CODE_OPTIONS ${test_options} CACHE INTERNAL "Options of test and benchmark code")

# The sanitized test binaries with their debug information are slow to link with the default
# linker; lld (scripts/setup installs it) links them several times faster. Without it, the default.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld LOOM_HAVE_LLD)
if(LOOM_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# The WebGPU library that the Dawn back end loads at run time, from the file LOOM_WEBGPU_LIBRARY
# names or else from the package's own folder beside the loaded library or program that holds
# the loader (platform/dawn). The build tree has that folder beside each of its programs and
# shipped libraries, holding a link to this file, so that what is built finds the library as
# what is installed does, and no build path is compiled in.
set(LOOM_WEBGPU_LIBRARY_PATH ${LOOM_SOURCE_ROOT}/.deps/webgpu/libwebgpu_wrapper.so
    CACHE FILEPATH "The WebGPU library the Dawn back end loads")
set(LOOM_WEBGPU_INSTALL_SUBDIR loom/webgpu CACHE INTERNAL
    "The WebGPU library's folder, relative to the folder of the shipped libraries")
# Links the WebGPU library into the package's folder in this build folder, where the programs
# and libraries built here look for it. A link to a library not yet set up is completed when
# scripts/setup installs it.
function(loom_webgpu_library_beside_binaries)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${LOOM_WEBGPU_INSTALL_SUBDIR})
  file(MAKE_DIRECTORY ${folder})
  file(CREATE_LINK ${LOOM_WEBGPU_LIBRARY_PATH} ${folder}/libwebgpu_wrapper.so SYMBOLIC)
endfunction()

# Debug checks (DCHECK_IS_ON()) are on in debug builds. The choice is written into an installed
# header, so that every includer follows the libraries' build rather than its own NDEBUG.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(LOOM_DCHECK_IS_ON 1)
else()
  set(LOOM_DCHECK_IS_ON 0)
endif()

# The fuzz preset: every target is built with libFuzzer's coverage instrumentation (so that
# clang builds everything), and the fuzz targets (target loom_fuzzers) are added.
option(LOOM_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(LOOM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "LOOM_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_custom_target(loom_fuzzers)
endif()

# Each compiler builds what only it checks: the g++ build (preset default) builds and runs every
# test, the clang build (preset fuzz) every library, program, benchmark and fuzz target. Left out
# of a build's `all`, a target is still built when named.
option(LOOM_BUILD_TESTS "Build the test binaries with all" ON)
option(LOOM_BUILD_BENCHMARKS "Build the benchmarks with all" ON)

# The language settings of this project's targets, which a parent project's defaults may not
# share: a test must also match the precompiled header it reuses.
function(loom_language_settings name)
  set_target_properties(${name} PROPERTIES CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON
                                           CXX_EXTENSIONS OFF POSITION_INDEPENDENT_CODE ON)
endfunction()

# loom_library(NAME SOURCES ... [DEPS ...]): a static library of one area, included from the root.
# Its files are compiled in batches (loom_batches), so file-local names must be unique within it.
function(loom_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  # Fuzz targets sit beside the code they cover but are programs of their own (loom_fuzzer).
  list(FILTER ARG_SOURCES EXCLUDE REGEX "_fuzzer\\.cc$")
  loom_batches(sources ${name} ${LOOM_LIBRARY_BATCH_SIZE} ${ARG_SOURCES})
  add_library(${name} STATIC ${sources})
  loom_language_settings(${name})
  target_include_directories(${name} PUBLIC ${LOOM_SOURCE_ROOT})
  target_compile_options(${name} PRIVATE ${LOOM_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# The test framework's headers, precompiled once and reused by every loom_test. A reused header
# is only valid under the same options, so this target is compiled exactly as the tests are:
# the same options and definitions, and position-independent as executables are (-fPIE).
function(loom_test_pch)
  if(TARGET loom_test_pch)
    return()
  endif()
  # CMake precompiles a header only for a target with a source of its own.
  set(source ${LOOM_BINARY_ROOT}/loom_test_pch.cc)
  file(CONFIGURE OUTPUT ${source} CONTENT "")
  add_library(loom_test_pch OBJECT ${source})
  loom_language_settings(loom_test_pch)
  set_target_properties(loom_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(loom_test_pch PRIVATE ${LOOM_WARNINGS} ${LOOM_TEST_CODE_OPTIONS}
                                               ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
  target_link_libraries(loom_test_pch PRIVATE GTest::gmock GTest::gtest_main)
  target_precompile_headers(loom_test_pch PRIVATE <gmock/gmock.h> <gtest/gtest.h>)
endfunction()

# Each compiler run pays for parsing the headers a file includes, which for most files costs more
# than the file's own code, so files are compiled in batches of a few: a test binary's because
# loading the precompiled header costs a test file about as much as compiling it, a library's
# because its files share most of their headers. A batch includes its files by their path in the
# source tree (a generated one by its path under gen/), so that the compiler cache finds it again
# from a clone in another folder; a file outside both (a parent project's) is compiled alone. A generated file stays among the target's sources as a header,
# so that the target's compiles still wait for it to be generated; one generated elsewhere stays
# out. SKIP_UNITY_BUILD_INCLUSION keeps a file out (one that defines macros before its includes).
# Twelve files a batch take about a fifth less compiler time than six (measured on a cold build);
# a touched file recompiles its eleven neighbours.
set(LOOM_TEST_BATCH_SIZE 12 CACHE STRING "Files of a test binary compiled together")
set(LOOM_LIBRARY_BATCH_SIZE 12 CACHE STRING "Files of a library compiled together")
function(loom_batches out name batch_size)
  # A missing size would otherwise take the first source file's place and drop that file.
  if(NOT batch_size MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "${name}: the batch size must be a positive number, not '${batch_size}'")
  endif()
  set(sources)
  set(batch)
  set(count 0)
  set(index 0)
  foreach(source IN LISTS ARGN)
    get_source_file_property(skip ${source} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(generated ${source} GENERATED)
    get_filename_component(path ${source} ABSOLUTE)
    set(root ${LOOM_SOURCE_ROOT})
    if(generated)
      set(root ${LOOM_BINARY_ROOT}/gen)
    endif()
    string(FIND "${path}" "${root}/" under_root)
    if(NOT source MATCHES "\\.cc$" OR skip OR NOT under_root EQUAL 0)
      list(APPEND sources ${source})
      continue()
    endif()
    if(generated)
      set_source_files_properties(${source} PROPERTIES HEADER_FILE_ONLY ON)
      list(APPEND sources ${source})
    endif()
    file(RELATIVE_PATH path ${root} ${path})
    string(APPEND batch "#include \"${path}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL batch_size)
      loom_write_batch(sources ${name} ${index} "${batch}")
      set(batch)
      set(count 0)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  if(count GREATER 0)
    loom_write_batch(sources ${name} ${index} "${batch}")
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# Writes a batch only when it changed, so that configuring again rebuilds nothing.
macro(loom_write_batch list name index content)
  set(batch_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_batches/batch_${index}.cc)
  file(CONFIGURE OUTPUT ${batch_file} CONTENT "${content}" @ONLY)
  list(APPEND ${list} ${batch_file})
endmacro()

# The sanitizer options every test binary of an AddressSanitizer build starts with.
function(loom_test_sanitizer_options name)
  if(NOT LOOM_SANITIZE STREQUAL "address-undefined")
    return()
  endif()
  if(NOT TARGET loom_test_asan_options)
    add_library(loom_test_asan_options OBJECT
                ${LOOM_SOURCE_ROOT}/testing/sanitizers/asan_default_options.cc
                ${LOOM_SOURCE_ROOT}/testing/sanitizers/keep_vulkan_driver_loaded.cc)
    loom_language_settings(loom_test_asan_options)
    target_compile_options(loom_test_asan_options PRIVATE ${LOOM_WARNINGS})
  endif()
  target_sources(${name} PRIVATE $<TARGET_OBJECTS:loom_test_asan_options>)
endfunction()

# loom_test(NAME SOURCES ... [DEPS ...] [TIMEOUT s] [ENTRIES label=filter ...]): a GoogleTest
# binary registered with CTest, as one entry or, with ENTRIES, as one entry per test filter
# (NAME_label), so that the parts of a heavy binary run side by side, each within the limit, and
# one more (NAME_in_no_entry) that fails when a test of the binary is in none of them.
function(loom_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;ENTRIES" ${ARGN})
  loom_batches(sources ${name} ${LOOM_TEST_BATCH_SIZE} ${ARG_SOURCES})
  add_executable(${name} ${sources})
  if(NOT LOOM_BUILD_TESTS)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  loom_language_settings(${name})
  # A batch includes its files by their path from this project's root, which this project's
  # tests get from the libraries they link; a parent project's test may link none of them.
  if(NOT PROJECT_SOURCE_DIR STREQUAL LOOM_SOURCE_ROOT)
    target_include_directories(${name} PRIVATE ${LOOM_SOURCE_ROOT})
  endif()
  target_compile_options(${name} PRIVATE ${LOOM_WARNINGS} ${LOOM_TEST_CODE_OPTIONS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  # The test framework's headers outweigh most tests: parse them once for every binary.
  loom_test_pch()
  target_precompile_headers(${name} REUSE_FROM loom_test_pch)
  loom_test_sanitizer_options(${name})
  loom_webgpu_library_beside_binaries()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(NOT ARG_ENTRIES)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endif()
  set(filters)
  foreach(entry IN LISTS ARG_ENTRIES)
    if(NOT entry MATCHES "^([A-Za-z0-9_]+)=(.+)$")
      message(FATAL_ERROR "${name}: an entry is label=filter, not '${entry}'")
    endif()
    add_test(NAME ${name}_${CMAKE_MATCH_1} COMMAND ${name} --gtest_filter=${CMAKE_MATCH_2})
    # A filter left behind by a renamed test would otherwise pass having run nothing.
    set_tests_properties(${name}_${CMAKE_MATCH_1} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
                         FAIL_REGULAR_EXPRESSION "Running 0 tests")
    list(APPEND filters ${CMAKE_MATCH_2})
  endforeach()
  if(ARG_ENTRIES)
    # A test that no entry's filter selects would never run: this entry lists the tests and
    # fails naming any such one.
    add_test(NAME ${name}_in_no_entry
             COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:${name}>
                     -P ${LOOM_SOURCE_ROOT}/cmake/check_test_entries.cmake -- ${filters})
  endif()
endfunction()

# loom_benchmark(NAME SOURCES ... [DEPS ...]): a Google Benchmark program; built, not run by CI.
function(loom_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${LOOM_SOURCE_ROOT}/bench/cpu_context.cc)
  if(NOT LOOM_BUILD_BENCHMARKS)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  # Only the release build's figures count.
  target_compile_options(${name} PRIVATE ${LOOM_WARNINGS} ${LOOM_TEST_CODE_OPTIONS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark_main)
  loom_webgpu_library_beside_binaries()
endfunction()

# loom_shared_library(NAME EXPORT_NAME AREAS ... [LINKS ...] [PUBLIC_DEPS ...] [HIDDEN]): a
# shipped shared library made whole of the given area libraries. Every project library that the
# areas link must be an area here or of a shared library in LINKS, so no code is shipped twice;
# outside libraries are linked privately, except PUBLIC_DEPS, which the installed headers
# include. HIDDEN: only what the export macro marks is visible. Instances of outside templates
# are never exported (cmake/shipped_library.map).
function(loom_shared_library name)
  cmake_parse_arguments(ARG "HIDDEN" "EXPORT_NAME" "AREAS;LINKS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} SHARED)
  set(shipped ${ARG_AREAS})
  foreach(link IN LISTS ARG_LINKS)
    get_target_property(link_areas ${link} LOOM_AREAS)
    list(APPEND shipped ${link_areas})
  endforeach()
  set(outside)
  foreach(area IN LISTS ARG_AREAS)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:${area}>)
    if(ARG_HIDDEN)
      set_target_properties(${area} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                               VISIBILITY_INLINES_HIDDEN ON)
    endif()
    get_target_property(deps ${area} INTERFACE_LINK_LIBRARIES)
    if(NOT deps)
      # An area that links nothing.
      set(deps)
    endif()
    foreach(dep IN LISTS deps)
      if(dep IN_LIST shipped OR dep IN_LIST ARG_PUBLIC_DEPS)
        continue()
      endif()
      if(TARGET ${dep})
        get_target_property(imported ${dep} IMPORTED)
        if(NOT imported)
          message(FATAL_ERROR "${area} links ${dep}, which ${name} neither ships nor links")
        endif()
      endif()
      list(APPEND outside ${dep})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES outside)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} ${ARG_PUBLIC_DEPS} PRIVATE ${outside})
  target_include_directories(${name} INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
                                               $<INSTALL_INTERFACE:${LOOM_INSTALL_INCLUDEDIR}>)
  # The installed headers are C++20.
  target_compile_features(${name} INTERFACE cxx_std_20)
  # Every name resolved at link time, except under clang's sanitizers, whose runtime only the
  # executable links.
  if(NOT (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND LOOM_SANITIZER_FLAGS))
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  set(exports ${PROJECT_SOURCE_DIR}/cmake/shipped_library.map)
  target_link_options(${name} PRIVATE -Wl,--version-script=${exports})
  set_target_properties(${name} PROPERTIES
    LOOM_AREAS "${ARG_AREAS}"
    EXPORT_NAME ${ARG_EXPORT_NAME}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    INSTALL_RPATH "$ORIGIN"
    LINK_DEPENDS ${exports})
  loom_webgpu_library_beside_binaries()
endfunction()

# loom_fuzzer(NAME name SOURCES ... CORPUS dir LIBS ...): a libFuzzer target with its seed
# corpus, built with LOOM_FUZZ only. CTest runs it once over every input of the corpus, as a
# regression test (label "fuzz").
function(loom_fuzzer)
  cmake_parse_arguments(ARG "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT LOOM_FUZZ)
    return()
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_compile_options(${ARG_NAME} PRIVATE ${LOOM_WARNINGS})
  target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS})
  add_dependencies(loom_fuzzers ${ARG_NAME})
  loom_webgpu_library_beside_binaries()
  get_filename_component(corpus ${ARG_CORPUS} ABSOLUTE)
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME} -runs=0 ${corpus})
  set_tests_properties(${ARG_NAME} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()
