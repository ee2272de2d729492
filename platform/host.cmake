add_library(caskerel_platform STATIC host.cpp host_paths.cpp)
