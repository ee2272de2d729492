# libbz2 for Windows, compiled from Debian's bzip2 source package, which scripts/setup.sh
# unpacks under the build directory.
set(BZIP2_SOURCE_DIR "" CACHE PATH "Unpacked bzip2 source package")
if(NOT EXISTS "${BZIP2_SOURCE_DIR}/bzlib.c")
  message(FATAL_ERROR "bzip2 source not found in '${BZIP2_SOURCE_DIR}'; run scripts/setup.sh first")
endif()

add_library(bz2 STATIC)
target_sources(bz2 PRIVATE
  ${BZIP2_SOURCE_DIR}/blocksort.c ${BZIP2_SOURCE_DIR}/huffman.c ${BZIP2_SOURCE_DIR}/crctable.c
  ${BZIP2_SOURCE_DIR}/randtable.c ${BZIP2_SOURCE_DIR}/compress.c ${BZIP2_SOURCE_DIR}/decompress.c
  ${BZIP2_SOURCE_DIR}/bzlib.c)
target_include_directories(bz2 SYSTEM PUBLIC ${BZIP2_SOURCE_DIR})
# Without its stdio layer: no file interface, which the reader replaces with its own loop over
# the stream calls (package/reader.cpp), and no messages on stderr, which a window program
# has not got. Public, so that the file interface is not even declared to its users. An
# internal fault then calls bz_internal_error (platform/win32_libbz2_fault.cpp).
target_compile_definitions(bz2 PUBLIC BZ_NO_STDIO)
target_link_libraries(bz2 INTERFACE caskerel_libbz2_fault)
# Without unwind tables: mingw's linker script keeps every .pdata entry, and an entry keeps its
# function, so the compressor would stay in the stub although nothing calls it.
target_compile_options(bz2 PRIVATE -Os -w -ffunction-sections -fno-asynchronous-unwind-tables)
add_library(BZip2::BZip2 ALIAS bz2)
