# The Windows half (cmake/windows-half.cmake), run by the native build as an external project
# with the mingw-w64 toolchain: it needs the native seal-stub and icon, and the bzip2 source.
include(ExternalProject)
ExternalProject_Add(windows
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/windows
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
    -DCMAKE_BUILD_TYPE=MinSizeRel
    -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    -DBZIP2_SOURCE_DIR=${CMAKE_BINARY_DIR}/bzip2-src/source
    -DSEAL_STUB=$<TARGET_FILE:seal-stub>
    -DSTUB_ICON=${CMAKE_BINARY_DIR}/tools/caskerel.ico
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD ON
  DEPENDS seal-stub stub-icon
  STEP_TARGETS configure)

# What the demo runs, and nothing more: the caskerel command, the stub, the uninstaller and the
# program that installs as a user would (scripts/demo.sh). The tests build everything.
add_custom_target(demo-programs
  COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR}/windows --target caskerel-stub caskerel-uninstall drive-installer
  USES_TERMINAL)
add_dependencies(demo-programs windows-configure caskerel)

# The Windows test program runs under Wine as one ctest entry (each Wine process start is
# costly); scripts/test.sh provides the X server and the Wine prefix.
add_test(NAME e2e COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/e2e_tests.exe)
set_tests_properties(e2e PROPERTIES
  ENVIRONMENT "CASKEREL_STUB=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/caskerel-stub.exe;CASKEREL_UNINSTALLER=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/caskerel-uninstall.exe"
  TIMEOUT 1200)

# The shell tests that install the example under Wine.
function(add_example_install_test name script)
  add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/e2e/${script} ${CMAKE_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()
add_example_install_test(example example_installer_test.sh)
add_example_install_test(dll-planting dll_planting_test.sh)
add_example_install_test(signing signed_installer_test.sh)
add_example_install_test(uninstall uninstall_test.sh)
add_example_install_test(hostile-folder hostile_folder_test.sh)
add_example_install_test(identity product_identity_test.sh)
add_example_install_test(upgrade upgrade_test.sh)
add_example_install_test(full-drive full_drive_test.sh)
set_tests_properties(full-drive PROPERTIES SKIP_RETURN_CODE 77)  # no mount allowed
