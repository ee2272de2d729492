/*
 * Judges a package by decompressing its whole bzip2 stream and walking the content's header
 * strings, shortcut table and records. judge_package returns UNJUDGED when the content passes
 * MAX_JUDGED_CONTENT, DAMAGED when the stream is broken or cut short or a field or record does not
 * fit, and SOUND otherwise. Content is a cursor over the decompressed bytes whose reads fail
 * instead of running past the end.
 */
#include "tests/fuzz/package_model.h"

#include <bzlib.h>

#include <cstdint>
#include <cstring>
#include <optional>

#include "package/format.h"
#include "package/record_names.h"

namespace {

constexpr size_t MAX_JUDGED_CONTENT = 64 << 20;

// The whole decompressed content; nullopt when the stream is damaged or ends early.
std::optional<std::string> decompress(const std::string& stream, bool& too_large) {
    bz_stream state{};
    if (BZ2_bzDecompressInit(&state, 0, 0) != BZ_OK) return std::nullopt;
    std::string content;
    char buffer[65536];
    state.next_in = const_cast<char*>(stream.data());
    state.avail_in = unsigned(stream.size());
    int status = BZ_OK;
    // Stops once the content passes the cap. Content of exactly 64 MiB still loops, and the next
    // buffer takes it over.
    while (status == BZ_OK && content.size() <= MAX_JUDGED_CONTENT) {
        state.next_out = buffer;
        state.avail_out = sizeof buffer;
        status = BZ2_bzDecompress(&state);
        content.append(buffer, sizeof buffer - state.avail_out);
        // BZ_OK with no input left and output room unused means libbz2 can make no more progress,
        // so the stream ended early.
        if (status == BZ_OK && state.avail_in == 0 && state.avail_out > 0) status = BZ_UNEXPECTED_EOF;
    }
    BZ2_bzDecompressEnd(&state);
    too_large = content.size() > MAX_JUDGED_CONTENT;
    if (status != BZ_STREAM_END) return std::nullopt;
    return content;
}

class Content {
public:
    explicit Content(const std::string& bytes) : bytes_(bytes) {}

    bool at_end() const { return position_ == bytes_.size(); }

    std::optional<uint32_t> number(size_t size) {
        if (bytes_.size() - position_ < size) return std::nullopt;
        uint32_t value = 0;
        // Little-endian: the bytes 0x34 0x12 with size 2 give 0x1234.
        for (size_t i = 0; i < size; ++i) value |= uint32_t(uint8_t(bytes_[position_ + i])) << (8 * i);
        position_ += size;
        return value;
    }

    // The string as its users see it: up to its first zero byte.
    std::optional<std::string> string() {
        std::optional<uint32_t> length = number(2);
        if (!length || bytes_.size() - position_ < *length) return std::nullopt;
        std::string text = bytes_.substr(position_, *length);
        position_ += *length;
        // Cuts at the first zero byte, so "ab\0c" gives "ab".
        return text.substr(0, strlen(text.c_str()));
    }

    bool skip(uint32_t size) {
        if (bytes_.size() - position_ < size) return false;
        position_ += size;
        return true;
    }

private:
    // A reference: the bytes must outlive the Content.
    const std::string& bytes_;
    size_t position_ = 0;
};

bool plain_name(const std::optional<std::string>& name) { return name && is_plain_record_name(name->c_str()); }

PackageVerdict judge_content(const std::string& bytes) {
    Content content(bytes);
    for (size_t i = 0; i < std::size(HEADER_FIELDS<char*>); ++i)
        if (!content.string()) return VERDICT_DAMAGED;
    std::optional<uint32_t> count = content.number(4);
    if (!count || int32_t(*count) > MAX_SHORTCUTS) return VERDICT_DAMAGED;
    for (int32_t i = 0; i < int32_t(*count); ++i)
        for (size_t field = 0; field < std::size(SHORTCUT_FIELDS<char*>); ++field)
            if (!content.string()) return VERDICT_DAMAGED;

    // Counts folders opened by kind 1 and not yet closed. A close at depth 0 is damaged; folders
    // still open at the end are not.
    uint64_t depth = 0;
    while (!content.at_end()) {
        // Safe to dereference: not being at the end leaves at least one byte. Kind 0 is a file
        // (size, plain name, then that many bytes). Other kinds besides 1 and 2 carry nothing and
        // are passed over.
        uint32_t kind = *content.number(1);
        if (kind == 0) {
            std::optional<uint32_t> size = content.number(4);
            if (!size || !plain_name(content.string()) || !content.skip(*size)) return VERDICT_DAMAGED;
        } else if (kind == 1) {
            if (!plain_name(content.string())) return VERDICT_DAMAGED;
            ++depth;
        } else if (kind == 2) {
            if (depth == 0) return VERDICT_DAMAGED;
            --depth;
        }
    }
    return VERDICT_SOUND;
}

}  // namespace

PackageVerdict judge_package(const std::string& stream) {
    bool too_large = false;
    std::optional<std::string> content = decompress(stream, too_large);
    // Checked first: a decompression stopped at the cap never reached BZ_STREAM_END, so it would
    // otherwise read as damaged.
    if (too_large) return VERDICT_UNJUDGED;
    return content ? judge_content(*content) : VERDICT_DAMAGED;
}
