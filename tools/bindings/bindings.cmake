# weft_bindings(NAME DEFINITIONS file.weft ... [DEPS ...])
#
# Generates the bindings of each definition file (paths relative to the calling directory) at
# build time and builds them into the static library NAME. Generated headers are included as
# "<repository path of the file>.weft.h" (interfaces and plain types) or "...-shared.h" (wire
# data and data views, for hand-written struct readers and writers). DEPS: libraries of
# imported definitions and of hand-written traits.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(WEFT_BINDINGS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(WEFT_GEN_DIR ${PROJECT_BINARY_DIR}/gen)

function(weft_bindings name)
  cmake_parse_arguments(ARG "" "" "DEFINITIONS;DEPS" ${ARGN})
  file(GLOB generator_files ${WEFT_BINDINGS_DIR}/*.py)
  list(FILTER generator_files EXCLUDE REGEX "_test\\.py$")
  set(sources)
  foreach(definition ${ARG_DEFINITIONS})
    get_filename_component(abs ${definition} ABSOLUTE)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
    set(out ${WEFT_GEN_DIR}/${rel})
    add_custom_command(
      OUTPUT ${out}-shared.h ${out}.h ${out}.cc
      COMMAND Python3::Interpreter ${WEFT_BINDINGS_DIR}/weft_bindings_generator.py
              --root ${PROJECT_SOURCE_DIR} --out ${WEFT_GEN_DIR} --depfile ${out}.d ${rel}
      DEPENDS ${abs} ${generator_files}
      DEPFILE ${out}.d
      COMMENT "Generating bindings for ${rel}"
      VERBATIM)
    list(APPEND sources ${out}.cc)
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${WEFT_GEN_DIR})
  target_compile_options(${name} PRIVATE ${LOOM_WARNINGS})
  target_link_libraries(${name} PUBLIC platform_weft ${ARG_DEPS})
endfunction()
