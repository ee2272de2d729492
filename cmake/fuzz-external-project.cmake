# The fuzzing half (cmake/fuzz-half.cmake), built by clang as an external project of the native
# build; each target runs briefly as a test.
include(tests/fuzz/targets.cmake)
ExternalProject_Add(fuzz
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS
    -DCMAKE_C_COMPILER=clang
    -DCMAKE_CXX_COMPILER=clang++
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DCASKEREL_FUZZ=ON
    -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/fuzz
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD ON)

foreach(target ${FUZZ_TARGETS})
  add_test(NAME fuzz-${target}
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/fuzz.sh ${target} 20 ${CMAKE_BINARY_DIR})
  set_tests_properties(fuzz-${target} PROPERTIES TIMEOUT 300)
endforeach()
