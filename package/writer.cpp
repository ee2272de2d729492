/*
 * Writes the package total, then passes all content through three stages built in the constructor.
 * The splitter cuts bytes into block runs for the workers, and each compressed block goes to the
 * joiner, which writes it to the file. Every write method funnels into bytes(), which stops
 * feeding once the writer has failed or finished. finish drains the stages in pipeline order.
 */
#include "package/writer.h"

#include "package/format.h"
#include "package/little_endian.h"

namespace {

bool fwrite_total(uint32_t package_total, FILE* out) {
    unsigned char total[4];
    store_little_endian(package_total, total, 4);
    return fwrite(total, 1, sizeof total, out) == sizeof total;
}

}  // namespace

PackageWriter::PackageWriter(FILE* out, uint32_t package_total, int block_size, unsigned threads)
    : out_(out),
      ok_(fwrite_total(package_total, out)),
      joiner_(out, block_size),
      workers_(threads, block_size, [this](const CompressedBlock& block) { joiner_.block(block); }),
      splitter_(block_size, [this](BlockRuns runs) { workers_.submit(std::move(runs)); }) {}

void PackageWriter::bytes(const void* data, size_t size) {
    // Bytes that arrive after a failure or after finish mark the writer failed.
    if (!ok_ || finished_ || !joiner_.ok()) {
        ok_ = false;
        return;
    }
    splitter_.bytes(static_cast<const unsigned char*>(data), size);
}

void PackageWriter::u32(uint32_t value) {
    unsigned char encoded[4];
    store_little_endian(value, encoded, 4);
    bytes(encoded, sizeof encoded);
}

void PackageWriter::string(std::string_view text) {
    // A string longer than MAX_STRING_LENGTH fails the writer, and none of its bytes are written.
    if (text.size() > MAX_STRING_LENGTH) {
        ok_ = false;
        return;
    }
    unsigned char length[2];
    store_little_endian(static_cast<uint32_t>(text.size()), length, 2);
    bytes(length, sizeof length);
    bytes(text);
}

void PackageWriter::header(const HeaderText& header) {
    // The fields go out in the order HEADER_FIELDS lists them, each as a two-byte length and its
    // text.
    for (const auto& field : HEADER_FIELDS<std::string>) string(header.*field.member);
}

void PackageWriter::shortcut(const ShortcutText& shortcut) {
    for (const auto& field : SHORTCUT_FIELDS<std::string>) string(shortcut.*field.member);
}

void PackageWriter::file_record(std::string_view name, uint32_t size) {
    bytes(&RECORD_FILE, 1);
    u32(size);
    string(name);
}

void PackageWriter::file(std::string_view name, std::string_view content) {
    file_record(name, static_cast<uint32_t>(content.size()));
    bytes(content);
}

void PackageWriter::directory(std::string_view name) {
    bytes(&RECORD_DIRECTORY, 1);
    string(name);
}

void PackageWriter::parent() { bytes(&RECORD_PARENT, 1); }

bool PackageWriter::finish() {
    if (ok_ && !finished_) {
        // The splitter hands over its last partial block, the workers compress everything pending,
        // and only then does the joiner write the trailer.
        splitter_.finish();
        workers_.finish();
        joiner_.finish();
        ok_ = joiner_.ok();
    }
    finished_ = true;
    // A repeated call does not redo the work, but it still flushes the file and reports the same
    // result.
    return ok_ && fflush(out_) == 0;
}
