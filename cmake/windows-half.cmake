# The Windows half: the stub, the uninstaller and the Windows tests, cross-compiled with mingw-w64.
include(cmake/bzip2.cmake)
# Everything that goes into the stub and the uninstaller: small, no exceptions, no run-time type information.
# No -fdata-sections: mingw's linker script would put the named .bss sections into .data,
# and the zero-filled state would take room in the file.
add_library(caskerel_code_options INTERFACE)
target_compile_options(caskerel_code_options INTERFACE
  -Os -fno-exceptions -fno-rtti -ffunction-sections -fno-asynchronous-unwind-tables -Wall -Wextra)
set(CASKEREL_PLATFORM win32)

# GoogleTest built for Windows from its sources, which the system keeps under <prefix>/src.
find_path(GOOGLETEST_SOURCE_DIR googletest/include/gtest/gtest.h PATH_SUFFIXES src/googletest
  NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
add_subdirectory(package)
add_subdirectory(platform)
add_subdirectory(install)
add_subdirectory(ui)
add_subdirectory(stub)
add_subdirectory(uninstaller)
add_subdirectory(tests/support)
add_subdirectory(tests/support/windows_driver)
add_subdirectory(tests/e2e)
add_subdirectory(bench)
