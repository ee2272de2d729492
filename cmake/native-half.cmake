# The native half: the caskerel command and the native tests, and the two other halves as
# external projects.
find_package(BZip2 REQUIRED)
find_package(GTest REQUIRED)
option(CASKEREL_SANITIZE "Build native code with AddressSanitizer and UBSan" ON)
add_compile_options(-Wall -Wextra)
if(CASKEREL_SANITIZE)
  # Undefined behaviour stops the program as an address fault does, so that a test meeting it fails.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
    ${PROJECT_SOURCE_DIR}/cmake/sanitizer-options.cmake)
endif()
add_library(caskerel_code_options INTERFACE)
set(CASKEREL_PLATFORM host)
enable_testing()

add_subdirectory(package)
add_subdirectory(platform)
add_subdirectory(install)
add_subdirectory(uninstaller)
add_subdirectory(tools)
add_subdirectory(tests/support)
add_subdirectory(tests/unit)
add_subdirectory(bench)
include(cmake/windows-external-project.cmake)
include(cmake/fuzz-external-project.cmake)
