add_library(caskerel_platform STATIC win32.cpp)
target_link_libraries(caskerel_platform PUBLIC ole32 uuid PRIVATE caskerel_code_options)
# What the package reader needs to decode on several threads.
add_library(caskerel_threads STATIC win32_threads.cpp)
target_link_libraries(caskerel_threads PRIVATE caskerel_code_options)
# What libbz2, built without its stdio layer (cmake/bzip2.cmake), calls on an internal fault.
add_library(caskerel_libbz2_fault STATIC win32_libbz2_fault.cpp)
target_link_libraries(caskerel_libbz2_fault PRIVATE caskerel_code_options)
