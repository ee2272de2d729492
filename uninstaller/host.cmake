# On the host the removal plan alone is built, for the tests and the fuzzer: the program runs on
# Windows only.
