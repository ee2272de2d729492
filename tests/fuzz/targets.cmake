# The fuzz targets, each tests/fuzz/TARGET_fuzz.cpp, for the fuzzing half and the native half's tests.
set(FUZZ_TARGETS install stub_image uninstall_log manifest removal_plan package_walk source_tree run_command
  registration program_image version_info icon_file parallel_reader reader)
