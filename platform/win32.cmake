add_library(caskerel_platform STATIC win32.cpp)
target_link_libraries(caskerel_platform PUBLIC ole32 uuid PRIVATE caskerel_code_options)
# What the package reader needs to decode on several threads.
add_library(caskerel_threads STATIC win32_threads.cpp)
target_link_libraries(caskerel_threads PRIVATE caskerel_code_options)
