# weft_bindings(NAME DEFINITIONS file.weft ... [SOURCES ...] [DEPS ...])
#
# Generates the bindings of each definition file (paths relative to the calling directory) at
# build time and builds them into the static library NAME. Generated headers are included as
# "<repository path of the file>.weft.h" (interfaces and plain types) or "...-shared.h" (wire
# data and data views, for hand-written struct readers and writers). SOURCES: the hand-written
# readers and writers. DEPS: libraries of imported definitions and of hand-written traits.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# A launcher in front of the interpreter (a version manager's shim) can cost several times what
# the generator does; every definition file runs the interpreter it resolves to.
if(NOT WEFT_PYTHON_OF STREQUAL Python3_EXECUTABLE)
  execute_process(COMMAND ${Python3_EXECUTABLE} -c "import sys; print(sys.executable)"
                  OUTPUT_VARIABLE python OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  set(WEFT_PYTHON ${python} CACHE INTERNAL "The interpreter that runs the bindings generator")
  set(WEFT_PYTHON_OF ${Python3_EXECUTABLE} CACHE INTERNAL "What WEFT_PYTHON was resolved from")
endif()

set(WEFT_BINDINGS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(WEFT_GEN_DIR ${PROJECT_BINARY_DIR}/gen)

function(weft_bindings name)
  cmake_parse_arguments(ARG "" "" "DEFINITIONS;SOURCES;DEPS" ${ARGN})
  file(GLOB generator_files ${WEFT_BINDINGS_DIR}/*.py)
  list(FILTER generator_files EXCLUDE REGEX "_test\\.py$")
  set(sources)
  foreach(definition ${ARG_DEFINITIONS})
    get_filename_component(abs ${definition} ABSOLUTE)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
    set(out ${WEFT_GEN_DIR}/${rel})
    add_custom_command(
      OUTPUT ${out}-shared.h ${out}.h ${out}.cc
      COMMAND ${WEFT_PYTHON} ${WEFT_BINDINGS_DIR}/weft_bindings_generator.py
              --root ${PROJECT_SOURCE_DIR} --out ${WEFT_GEN_DIR} --depfile ${out}.d ${rel}
      DEPENDS ${abs} ${generator_files}
      DEPFILE ${out}.d
      COMMENT "Generating bindings for ${rel}"
      VERBATIM)
    list(APPEND sources ${out}.cc)
  endforeach()
  # The generated and hand-written files share most of their headers: compiled in batches too.
  loom_batches(sources ${name} ${LOOM_LIBRARY_BATCH_SIZE} ${sources} ${ARG_SOURCES})
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${WEFT_GEN_DIR})
  target_compile_options(${name} PRIVATE ${LOOM_WARNINGS})
  target_link_libraries(${name} PUBLIC platform_weft ${ARG_DEPS})
endfunction()
