// Reads a package in one forward pass, as the bzip2 library's file interface (BZ2_bzRead) reads
// it on one thread: its own loop over libbz2's stream calls hands the decompressor the stream
// LIBBZ2_INPUT_SIZE bytes at a time through a FileWindow, so every read delivers the same bytes
// with the same status as the file interface, and meets the stream's end or damage with the same
// read. Like the library's own calls, every call takes the stream it works on.
//
// Where the process may use several processors and the stream has more than one block, the
// blocks are decoded ahead on up to MAX_DECODING_THREADS threads (package/parallel_decoding.h),
// and every read still delivers what the reader on one thread would deliver, with its status;
// on any doubt this thread takes over from the stream's start and reads past what has been
// delivered.
//
// Memory: on one thread the small-memory decompressor needs about 100 KB plus 2.5 bytes per
// byte of block size (under 2.4 MB for 900 KB blocks), the file is read through a window of
// FILE_WINDOW_SIZE; each decoding thread takes at most DECODING_THREAD_MEMORY; besides that only
// the header and shortcut strings and the current record's name are held.
#pragma once

#include <bzlib.h>

#include <cstdint>
#include <cstdio>

#include "package/file_window.h"
#include "package/format.h"

// The stream bytes handed to libbz2 at a time: BZ_MAX_UNUSED, as its file interface hands them
// (bzlib.h defines it only with that interface). A read that delivers the last byte of a block
// meets what follows as far as these bytes reach, so where the status changes depends on them.
constexpr unsigned LIBBZ2_INPUT_SIZE = 5000;

struct ParallelDecoding;

struct PackageStream {
    FILE* file;
    uint64_t stream_start;        // the file byte where the bzip2 stream begins
    bz_stream bz;                 // libbz2's state, when this thread reads
    FileWindow input;             // the stream's bytes for libbz2, when this thread reads
    ParallelDecoding* parallel;   // when threads decode ahead
    unsigned decoding_threads;    // 1 when this thread reads
    // Status of the most recent read: BZ_OK while the stream goes on, BZ_STREAM_END once it has
    // ended (and on every read after that), a negative bzip2 error once it has failed.
    int last_status;
    // After the end or the first error the library is not called again: a read after the end
    // is an error of its own to it, and its state after an error is nothing to decompress from.
    // Later reads deliver nothing and repeat the status.
    int final_status;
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

// Opens the installer file at `path`, reads package_total at `offset` and opens the bzip2
// reader on what follows it: on up to `threads` decoding threads, by default one for each
// processor the process may use.
PackageOpenResult open_package_file(PackageStream& stream, const char* path, uint32_t offset,
                                    uint32_t& package_total, unsigned threads = 0);

// Reads the header and the shortcut table that open the content. PACKAGE_DAMAGED when they are
// cut short, or when shortcut_count announces more than MAX_SHORTCUTS (then no entry is read).
PackageOpenResult read_package_head(PackageStream& stream, PackageHead& head);

// Releases the strings that read_package_head read. The stub keeps them for the life of the
// process; tools and tests read more than one package.
void free_package_head(PackageHead& head);

// Decompresses up to `length` bytes (at most INT32_MAX) into `destination` and returns how
// many arrived; the status is left in last_status. A read of the file that fails ends the
// stream with BZ_IO_ERROR there (the file interface, behind the C runtime's buffer, may meet
// such a failure elsewhere, and report some as BZ_UNEXPECTED_EOF).
uint32_t read_package_bytes(PackageStream& stream, void* destination, uint32_t length);

// Reads a little-endian 32-bit number; bytes that do not arrive count as zero.
uint32_t read_package_u32(PackageStream& stream);

// Reads one string into a new zero-terminated heap block owned by the caller. When the stream
// cannot deliver it in full the block holds the bytes that did arrive. Returns null only when
// no memory can be had; the stream then counts as failed with BZ_MEM_ERROR.
char* read_package_string(PackageStream& stream);

// Where the compressed stream ended in the file, once a read has met its end; false before.
// Whatever lies behind it, the installer never reads.
bool package_stream_end(const PackageStream& stream, uint64_t& position);

// Ends decompression and closes the file; safe after a failed open.
void close_package(PackageStream& stream);
