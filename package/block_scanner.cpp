#include "package/block_scanner.h"

#include "package/bzip2_stream.h"

namespace {

constexpr uint64_t MAGIC_MASK = (uint64_t(1) << BZIP2_MAGIC_BITS) - 1;

// A magic that starts at bit r (0 to 7) of a byte holds the whole fifth byte after it: the
// magic's bits 40 - r to 47 - r. The scan looks closer only behind such a byte, one in 16.
struct ByteSet {
    uint32_t words[8];
};

constexpr ByteSet last_whole_bytes() {
    ByteSet set{};
    for (uint64_t magic : {BZIP2_BLOCK_MAGIC, BZIP2_END_MAGIC})
        for (unsigned r = 0; r < 8; ++r) {
            unsigned byte = unsigned(magic >> r & 0xFF);
            set.words[byte / 32] |= uint32_t(1) << (byte % 32);
        }
    return set;
}

constexpr ByteSet LAST_WHOLE_BYTES = last_whole_bytes();

bool may_end_a_magic(unsigned char byte) { return LAST_WHOLE_BYTES.words[byte / 32] >> (byte % 32) & 1; }

// The magic among those that byte `last` of the window can end, starting at bit `from` or later:
// at bits 8 * (last - 5) + r for r below `starts` (8 where the byte after `last` is in the
// window, 1 at the file's end, where only a magic that starts on a byte fits).
MagicKind magic_ending_in(const FileWindow& window, size_t last, unsigned starts, uint64_t from, uint64_t& at) {
    uint64_t bits = 0;
    for (size_t i = last - 5; i <= last + 1; ++i) bits = bits << 8 | (i < window.filled ? window.bytes[i] : 0);
    for (unsigned r = 0; r < starts; ++r) {
        uint64_t start = 8 * (window.start + last - 5) + r;
        uint64_t value = bits >> (8 - r) & MAGIC_MASK;
        if (start < from || (value != BZIP2_BLOCK_MAGIC && value != BZIP2_END_MAGIC)) continue;
        at = start;
        return value == BZIP2_BLOCK_MAGIC ? MAGIC_BLOCK : MAGIC_END;
    }
    return MAGIC_NONE;
}

}  // namespace

void start_block_scanner(BlockScanner& scanner, FILE* file) { start_file_window(scanner.window, file); }

MagicKind find_next_magic(BlockScanner& scanner, uint64_t from, uint64_t& at) {
    FileWindow& window = scanner.window;
    // Byte k is looked at as the last whole byte of a magic; each pass takes the window from
    // byte k - 5 on.
    for (uint64_t k = from / 8 + 5;;) {
        if (!hold_bytes(window, k - 5, k + 2)) {
            bool last_byte = hold_bytes(window, k - 5, k + 1);
            return last_byte ? magic_ending_in(window, size_t(k - window.start), 1, from, at) : MAGIC_NONE;
        }
        size_t i = size_t(k - window.start);
        for (size_t end = window.filled - 1; i < end; ++i) {
            if (!may_end_a_magic(window.bytes[i])) continue;
            MagicKind kind = magic_ending_in(window, i, 8, from, at);
            if (kind != MAGIC_NONE) return kind;
        }
        k = window.start + i;
    }
}

bool read_scanned_bits(BlockScanner& scanner, uint64_t at, unsigned count, uint32_t& value) {
    FileWindow& window = scanner.window;
    uint64_t first = at / 8, end = (at + count + 7) / 8;
    if (!hold_bytes(window, first, end)) return false;
    uint64_t bits = 0;
    for (uint64_t i = first; i < end; ++i) bits = bits << 8 | window.bytes[i - window.start];
    value = uint32_t(bits >> (end * 8 - at - count) & ((uint64_t(1) << count) - 1));
    return true;
}
