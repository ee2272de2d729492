/*
 * Opens a built installer, finds its bzip2 package behind the stub, and walks the records in
 * order, handing each file and directory to a RecordVisitor. The constructor reads the stub image,
 * the file size and the package head, and any failure is thrown as a CommandError naming the
 * installer. walk keeps a stack of folder lengths so that RECORD_PARENT can restore the enclosing
 * path. After the last record it checks that directories are balanced and that the file sizes add
 * up to package_total. measure_stream_end then splits the bytes after the compressed stream into
 * an Authenticode certificate table or unexplained trailing bytes.
 */
#include "tools/caskerel/package_walk.h"

#include <bzlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "package/format.h"
#include "package/record_names.h"
#include "package/stub_image.h"
#include "tools/caskerel/command_error.h"

namespace {

// Words for a bzip2 status, as a problem with the compressed data.
std::string describe_bzip2_status(int status) {
    switch (status) {
    case BZ_DATA_ERROR: return "the compressed data is damaged: a checksum does not match";
    case BZ_DATA_ERROR_MAGIC: return "no bzip2 stream follows package_total";
    case BZ_UNEXPECTED_EOF: return "the file ends inside the compressed data: it is cut short";
    case BZ_IO_ERROR: return std::string("cannot read the file: ") + strerror(errno);
    case BZ_MEM_ERROR: return "out of memory";
    default: return "bzip2 reports status " + std::to_string(status);
    }
}

}  // namespace

PackageWalk::PackageWalk(std::string installer_path, const CodePage& code_page)
    : installer_path_(std::move(installer_path)), code_page_(code_page) {
    FILE* file = fopen(installer_path_.c_str(), "rb");
    if (!file) fail(std::string("cannot open: ") + strerror(errno));
    std::optional<StubImage> image = read_stub_image(file);
    fseek(file, 0, SEEK_END);
    // The size is taken before closing, and the stub is read from the same handle.
    // measure_stream_end needs it to count what follows the package.
    file_size_ = uint64_t(ftell(file));
    fclose(file);
    // Checked only after the file is closed, since fail throws and the handle would otherwise stay
    // open.
    if (!image) fail("not an installer: its stub has no PACKAGE_OFFSET");
    package_offset_ = image->package_offset;
    certificate_table_ = image->certificate_table;

    switch (open_package_file(package_.stream, installer_path_.c_str(), package_offset_, package_.package_total)) {
    case PACKAGE_OPENED: break;
    case PACKAGE_NOT_READABLE: fail(std::string("cannot open: ") + strerror(errno));
    case PACKAGE_MISSING:
        fail("no package at PACKAGE_OFFSET " + std::to_string(package_offset_) + ": the file is " +
             std::to_string(file_size_) + " bytes long");
    case PACKAGE_DAMAGED: fail(describe_bzip2_status(package_.stream.last_status));
    }
    // On a failed head read, a shortcut count above MAX_SHORTCUTS is reported first, then a bzip2
    // error, and otherwise the data is taken as cut short.
    if (read_package_head(package_.stream, package_.head) !=
        PACKAGE_OPENED) {
        if (package_.head.shortcut_count > MAX_SHORTCUTS)
            fail("the package declares " + std::to_string(package_.head.shortcut_count) + " shortcuts, more than " +
                 std::to_string(MAX_SHORTCUTS));
        if (package_.stream.final_status < 0) fail(describe_bzip2_status(package_.stream.final_status));
        fail("the header or the shortcut table is cut short");
    }
}

PackageWalk::OpenPackage::~OpenPackage() {
    close_package(stream);
    free_package_head(head);
}

std::span<const ShortcutEntry> PackageWalk::shortcuts() const {
    // A negative count would become a huge size_t, so it is clamped to zero before building the
    // span.
    return {package_.head.shortcut_table, size_t(std::max(package_.head.shortcut_count, 0))};
}

void PackageWalk::fail(const std::string& what) const { throw CommandError(EXIT_BAD_DATA, installer_path_, what); }

void PackageWalk::fail_record(RecordRead read, const PackageRecord& record) const {
    std::string kind = record.kind == RECORD_FILE ? "file" : "directory";
    // Failures are checked in order: bzip2 damage first, then a name that is not plain, and
    // anything else is an end in mid-record.
    if (read == RECORD_DATA_BROKEN) fail(describe_bzip2_status(package_.stream.final_status));
    if (read == RECORD_NAME_NOT_PLAIN)
        fail("a " + kind + " name \"" + code_page_.decode(record.name) + "\" in " + folder_name() +
             " is not a plain name");
    fail("the package ends inside a " + kind + " record");
}

std::string PackageWalk::decoded_name(const PackageRecord& record) const {
    std::string name = code_page_.decode(record.name);
    if (!is_plain_record_name(name.c_str()))
        fail(std::string("a ") + (record.kind == RECORD_FILE ? "file" : "directory") + " name \"" + name + "\" in " +
             folder_name() + " is not a plain name once decoded from code page " +
             std::to_string(code_page_.number()));
    return name;
}

WalkResult PackageWalk::walk(RecordVisitor& visitor, Reporter& reporter) {
    WalkResult result;
    reporter.begin_progress(package_.package_total);
    for (;;) {
        PackageRecord record;
        RecordRead read = read_package_record(package_.stream, record);
        // The name is owned here from now on, whatever happens.
        std::unique_ptr<char, decltype(&free)> owned_name(record.name, &free);
        if (read == RECORDS_ENDED) break;
        if (read != RECORD_READ) fail_record(read, record);

        if (record.kind == RECORD_FILE || record.kind == RECORD_DIRECTORY) {
            // package_name keeps the raw bytes as stored, and name is the decoded text that is
            // checked and used to build the path.
            const std::string package_name = record.name, name = decoded_name(record);
            const RecordPlace place{package_name, name, folder_};
            if (record.kind == RECORD_FILE) {
                walk_file(place, record.size, visitor, reporter, result);
                continue;
            }
            if (reporter.is_verbose()) reporter.verbose(place.path() + "/");
            visitor.enter_directory(place);
            // Remembering the old length lets RECORD_PARENT undo the append. For example, "bin"
            // entering "lib" pushes 3 and becomes "bin/lib", and RECORD_PARENT cuts it back to
            // "bin".
            folder_lengths_.push_back(folder_.size());
            folder_ += (folder_.empty() ? "" : "/") + name;
            ++result.directories;
        } else if (record.kind == RECORD_PARENT) {
            // A parent record with an empty stack would climb above the package root, so the walk
            // refuses it.
            if (folder_lengths_.empty()) fail("a RECORD_PARENT leads above the top of the tree");
            visitor.leave_directory();
            folder_.resize(folder_lengths_.back());
            folder_lengths_.pop_back();
        }
        // Every other kind byte is a record of its own that the installer skips.
    }
    reporter.end_progress();

    // Each directory entered must be left before the records end; the count says how many
    // RECORD_PARENT records are missing.
    if (!folder_lengths_.empty())
        fail("the records end in " + folder_ + ", with RECORD_PARENT missing for " +
             std::to_string(folder_lengths_.size()) + " RECORD_DIRECTORY");
    // The sum of the file sizes must equal the head's package_total. The progress reported earlier
    // was also measured against that total.
    if (result.content_bytes != package_.package_total)
        fail("package_total is " + std::to_string(package_.package_total) + " but the files hold " +
             std::to_string(result.content_bytes) + " bytes");
    measure_stream_end(result);
    return result;
}

void PackageWalk::walk_file(const RecordPlace& place, uint32_t size, RecordVisitor& visitor, Reporter& reporter,
                            WalkResult& result) {
    if (reporter.is_verbose()) reporter.verbose(place.path());
    visitor.begin_file(place, size);
    char buffer[EXTRACT_CHUNK_SIZE];
    // Reads at most EXTRACT_CHUNK_SIZE bytes at a time, so with a chunk size of C, a file of 2C+5
    // bytes arrives as C, C and 5.
    for (uint32_t left = size; left > 0;) {
        uint32_t chunk = std::min(left, EXTRACT_CHUNK_SIZE);
        // A short read is a bzip2 error if the stream reports one, and otherwise the package has
        // ended inside this file.
        if (read_package_bytes(package_.stream, buffer, chunk) != chunk) {
            if (package_.stream.final_status < 0) fail(describe_bzip2_status(package_.stream.final_status));
            fail("the package ends inside the content of " + place.path());
        }
        visitor.file_data(buffer, chunk);
        reporter.advance(chunk);
        left -= chunk;
    }
    visitor.end_file();
    ++result.files;
    result.content_bytes += size;
}

void PackageWalk::measure_stream_end(WalkResult& result) const {
    uint64_t stream_end = 0;
    if (!package_stream_end(package_.stream, stream_end)) fail("the end of the compressed stream cannot be found");
    // package_bytes counts from PACKAGE_OFFSET to the end of the compressed stream, and
    // trailing_bytes counts everything after it up to the file's end.
    result.package_bytes = stream_end - package_offset_;
    result.trailing_bytes = file_size_ - stream_end;
    // Signing appends the certificate table behind the package, as the last part of the file.
    if (result.trailing_bytes > 0 && is_certificate_table_after(certificate_table_, stream_end, file_size_)) {
        result.signature_bytes = certificate_table_.size;
        result.trailing_bytes = 0;
    }
}

// Used to word the byte count that measure_stream_end records as signature_bytes.
std::string describe_signature(uint64_t signature_bytes) {
    return std::to_string(signature_bytes) + " bytes of Authenticode signature";
}
