# The build benchmark's helper: it times each block's steps on one thread.
add_executable(block-timings block_timings.cpp)
target_link_libraries(block-timings PRIVATE caskerel_writer)
