// Reads what parallel decoding decodes (package/parallel_decoding.h) as the reader on one thread
// (package/reader.h) would read the same stream: every read delivers the same bytes with the
// same status as that reader's, which are BZ2_bzRead's, given the same reads before it.
//
// That reader gives a block's bytes as libbz2 decodes them and reports a damaged block only
// after them; it hands libbz2 the stream LIBBZ2_INPUT_SIZE bytes at a time, and libbz2 goes on
// reading the stream after a read's last byte as far as those bytes reach: the read that
// delivers the last byte of a block, or of the stream, may thus already meet what follows (a
// damaged block, or the end).
// This reader follows libbz2 through the same steps, knowing the blocks' bounds and bytes from
// the workers, and takes each step only when it is sure of it: the bytes of a block that the
// workers decoded (they are libbz2's own), the end of a block whose CRC matched and that ends
// where the next begins, the data of a block that ends there, a trailer whose CRC is the
// blocks' CRCs combined. Anything else is doubt: a damaged, cut or crafted stream, a false
// magic inside a block, a worker without memory. The read then returns false before
// delivering anything, for the caller to read sequentially from the stream's start, past the
// bytes delivered so far.
#pragma once

#include <cstdint>

#include "package/parallel_decoding.h"

// Delivers up to `length` bytes (at least 1) into `destination`, as BZ2_bzRead would, with the
// status it would leave; false, having delivered nothing, on any doubt. What it copied into
// `destination` by then, the sequential read of the same request writes there too.
bool read_in_parallel(ParallelDecoding& decoding, unsigned char* destination, uint32_t length, uint32_t& delivered,
                      int& status);

// Where the stream ended in the file, once a read has reported its end; false before.
bool parallel_stream_end(const ParallelDecoding& decoding, uint64_t& position);
