add_library(caskerel_platform STATIC win32.cpp)
target_link_libraries(caskerel_platform PUBLIC ole32 uuid PRIVATE caskerel_code_options)
