# cmake -P: installs the build BUILD_DIR into a scratch prefix under SCRATCH, then configures,
# builds and runs the consumer project CONSUMER_DIR against it twice: as a release build
# (NDEBUG) and as a debug one (compiler CXX, extra flags CXX_FLAGS). The browser runs once more
# with a Dawn display, which must find the WebGPU library in the prefix.
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${SCRATCH}/prefix
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
# Test support is not part of what a consumer gets.
file(GLOB_RECURSE test_only ${SCRATCH}/prefix/include/*)
list(FILTER test_only INCLUDE REGEX "/test/")
if(test_only)
  message(FATAL_ERROR "The install holds test-only files: ${test_only}")
endif()
foreach(build_type Release Debug)
  set(build ${SCRATCH}/${build_type})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${build} -G Ninja
                          -DCMAKE_PREFIX_PATH=${SCRATCH}/prefix -DCMAKE_CXX_COMPILER=${CXX}
                          -DCMAKE_CXX_FLAGS=${CXX_FLAGS} -DCMAKE_BUILD_TYPE=${build_type}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} COMMAND_ERROR_IS_FATAL ANY)
  foreach(program browser_consumer "browser_consumer --dawn" client_consumer)
    message(STATUS "${build_type} ${program}")
    separate_arguments(command UNIX_COMMAND "${build}/${program}")
    execute_process(COMMAND ${command} COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endforeach()
