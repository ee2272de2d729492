# The fuzzing half: the libFuzzer targets, built by clang with coverage for the fuzzer and the
# sanitizers that stop a target at a fault, undefined behaviour included. The native half runs it
# as an external project.
find_package(BZip2 REQUIRED)
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
  -fno-omit-frame-pointer -Wall -Wextra)
add_link_options(-fsanitize=address,undefined)
add_library(caskerel_code_options INTERFACE)
set(CASKEREL_PLATFORM host)

add_subdirectory(package)
add_subdirectory(platform)
add_subdirectory(install)
add_subdirectory(uninstaller)
add_subdirectory(tools/caskerel)
add_subdirectory(tests/support)
add_subdirectory(tests/fuzz)
