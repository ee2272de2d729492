# Read by ctest before it runs the tests: UBSan names only the line at fault unless asked for the
# stack, and every program a test starts inherits the request.
set(ENV{UBSAN_OPTIONS} print_stacktrace=1)
