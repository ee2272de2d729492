add_library(caskerel_platform STATIC host.cpp host_paths.cpp)
# What the package reader needs to decode on several threads.
find_package(Threads REQUIRED)
add_library(caskerel_threads STATIC host_threads.cpp)
target_link_libraries(caskerel_threads PUBLIC Threads::Threads)
