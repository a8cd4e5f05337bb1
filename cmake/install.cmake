# What an installed loom gives a consumer: the shared libraries, the headers they need (the
# generated ones included) under include/loom, and a package config for find_package(loom).
include(CMakePackageConfigHelpers)
set(LOOM_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/loom)

install(TARGETS loom_platform loom_bindings service client EXPORT loomTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY platform ui loom media DESTINATION ${LOOM_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h"
        PATTERN "test" EXCLUDE
        PATTERN "*_test_support.h" EXCLUDE
        PATTERN "*_test_base.h" EXCLUDE)
# The generated tree: bindings headers of every layer and the debug-check configuration; the
# bindings generated for tests alone stay out, as their sources do.
install(DIRECTORY ${PROJECT_BINARY_DIR}/gen/ DESTINATION ${LOOM_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h"
        PATTERN "test" EXCLUDE)
# The WebGPU library that the Dawn back end loads, with its licence, in the package's own folder
# beside the shipped libraries, where the loaded platform library looks for it first. A build
# whose checkout has none (scripts/setup not run) installs none: its Dawn displays draw with GL.
get_filename_component(webgpu_dir ${LOOM_WEBGPU_LIBRARY_PATH} DIRECTORY)
set(webgpu_destination ${CMAKE_INSTALL_LIBDIR}/${LOOM_WEBGPU_INSTALL_SUBDIR})
install(PROGRAMS ${LOOM_WEBGPU_LIBRARY_PATH} DESTINATION ${webgpu_destination}
        RENAME libwebgpu_wrapper.so OPTIONAL)
install(FILES ${webgpu_dir}/LICENSE DESTINATION ${webgpu_destination} OPTIONAL)
install(EXPORT loomTargets NAMESPACE loom:: DESTINATION ${LOOM_INSTALL_CMAKEDIR})
configure_package_config_file(cmake/loomConfig.cmake.in ${PROJECT_BINARY_DIR}/loomConfig.cmake
                              INSTALL_DESTINATION ${LOOM_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/loomConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/loomConfig.cmake ${PROJECT_BINARY_DIR}/loomConfigVersion.cmake
        DESTINATION ${LOOM_INSTALL_CMAKEDIR})

# Installs into a scratch prefix and builds and runs the consumers against it, each with and
# without NDEBUG, with this build's compiler and sanitizers.
string(JOIN " " consumer_flags ${LOOM_SANITIZER_FLAGS})
add_test(NAME install_consumer
         COMMAND ${CMAKE_COMMAND}
                 -DBUILD_DIR=${PROJECT_BINARY_DIR}
                 -DSCRATCH=${PROJECT_BINARY_DIR}/install_consumer
                 -DCONSUMER_DIR=${PROJECT_SOURCE_DIR}/testing/install
                 -DCXX=${CMAKE_CXX_COMPILER}
                 -DCXX_FLAGS=${consumer_flags}
                 -P ${PROJECT_SOURCE_DIR}/testing/install/install_and_consume.cmake)
set_tests_properties(install_consumer PROPERTIES TIMEOUT 600)

# A consumer of both shipped libraries linked in the build tree, so that every build, the clang
# one among them, proves each library links whole: a shared library may leave a name undefined
# that only a program's link finds missing. The install test runs the same program installed.
add_library(loom::service ALIAS service)
add_library(loom::client ALIAS client)
add_executable(shipped_libraries_consumer testing/install/client_consumer.cc
                                          testing/install/consumer_browser.cc
                                          testing/install/consumer_gpu.cc)
loom_language_settings(shipped_libraries_consumer)
target_compile_options(shipped_libraries_consumer PRIVATE ${LOOM_WARNINGS})
# The generated headers, which the install puts beside the others.
target_include_directories(shipped_libraries_consumer PRIVATE ${PROJECT_BINARY_DIR}/gen)
target_link_libraries(shipped_libraries_consumer PRIVATE loom::service loom::client)
