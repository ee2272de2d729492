// Reads the package through the bzip2 library's file interface, in one forward pass.
//
// Memory: the small-memory decompressor needs about 100 KB plus 2.5 bytes per byte of block
// size (under 2.4 MB for 900 KB blocks), the file is read through a buffer of
// PACKAGE_FILE_BUFFER_SIZE; besides that only the header and shortcut strings and the current
// record's name are held.
#pragma once

#include <bzlib.h>
#include <cstdint>
#include <cstdio>

constexpr size_t PACKAGE_FILE_BUFFER_SIZE = 65536;

struct PackageStream {
    FILE* file;
    BZFILE* reader;
    // Status of the most recent read: BZ_OK while the stream goes on, BZ_STREAM_END when the
    // read met its end, a negative bzip2 error otherwise.
    int last_status;
    // The first negative status. Once set the library is not called again: its state after an
    // error is not something to decompress from, and every later read repeats this status.
    int failed_status;
    // Some read delivered fewer bytes than it asked for: the content ended or broke inside a
    // field.
    bool incomplete;
};

enum PackageOpenResult {
    PACKAGE_OPENED,
    PACKAGE_NOT_READABLE,  // the installer file cannot be opened
    PACKAGE_MISSING,       // nothing follows the stub
    PACKAGE_DAMAGED,       // no bzip2 stream, or the header or shortcut table is cut short
};

// Opens the installer file at `path`, reads package_total at `offset`, opens the bzip2 reader
// behind it and reads the header and shortcut table into `installer`. More than
// MAX_SHORTCUTS shortcuts count as damage.
PackageOpenResult open_package_file(const char* path, uint32_t offset);

// Decompresses up to `length` bytes (at most INT32_MAX) into `destination` and returns how
// many arrived; the status is left in last_status.
uint32_t read_package_bytes(void* destination, uint32_t length);

// Reads a little-endian 32-bit number; bytes that do not arrive count as zero.
uint32_t read_package_u32();

// Reads one string into a new zero-terminated heap block owned by the caller. When the stream
// cannot deliver it in full the block holds the bytes that did arrive. Returns null only when
// no memory can be had; the stream then counts as failed with BZ_MEM_ERROR.
char* read_package_string();

// Ends decompression and closes the file; safe after a failed open.
void close_package();
