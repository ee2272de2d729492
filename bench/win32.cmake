# The install benchmark's hands under Wine: it presses an installer's button and times it
# from outside.
add_executable(time-installation time_installation.cpp)
target_link_libraries(time-installation PRIVATE windows_driver psapi)
target_link_options(time-installation PRIVATE -static)

# The install benchmark's measure of decoding alone, as the stub decodes, under Wine.
add_executable(decode-package decode_package.cpp)
target_link_libraries(decode-package PRIVATE caskerel_package)
target_link_options(decode-package PRIVATE -static)

# The install benchmark's timings of each block's decoding on one thread, with the fast and the
# small-memory decompressor, laid out over 1 to 8 cores.
add_executable(decoding-timings decoding_timings.cpp)
target_link_libraries(decoding-timings PRIVATE caskerel_package)
target_link_options(decoding-timings PRIVATE -static)
