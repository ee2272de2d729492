// A package's compressed stream made from fuzz input: one mode byte, then
//   mode 0: the decompressed content, compressed here;
//   mode 1: a 16-bit cut position, then the content: compressed and cut there;
//   mode 2: a 16-bit bit position, then the content: compressed and that bit flipped;
//   mode 3: the compressed stream as it is.
// Most inputs thus reach the records, and some the library's own errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string fuzz_package_stream(const uint8_t* data, size_t size);

// A stub that caskerel takes for one: the smallest PE image with a PACKAGE_OFFSET section, its
// value its own size.
std::string fuzz_stub();
