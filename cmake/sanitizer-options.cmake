# Read by ctest before it runs the tests, and inherited by every program a test starts: UBSan
# names only the line at fault unless asked for the stack; and a program the sanitizers stop exits
# with a status of their own, not the 1 that is caskerel's usage error, so that no test expecting
# that can pass through a fault.
set(ENV{UBSAN_OPTIONS} print_stacktrace=1:exitcode=86)
set(ENV{ASAN_OPTIONS} exitcode=87)
