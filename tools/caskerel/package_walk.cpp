#include "tools/caskerel/package_walk.h"

#include <bzlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "install/installation.h"
#include "install/installer_state.h"
#include "package/little_endian.h"
#include "package/reader.h"
#include "package/record_names.h"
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

std::string describe_open_failure(PackageOpenResult result, uint32_t offset, uint64_t file_size) {
    switch (result) {
    case PACKAGE_OPENED: break;
    case PACKAGE_NOT_READABLE: return std::string("cannot open: ") + strerror(errno);
    case PACKAGE_MISSING:
        return "no package at PACKAGE_OFFSET " + std::to_string(offset) + ": the file is " +
               std::to_string(file_size) + " bytes long";
    case PACKAGE_DAMAGED:
        if (installer.shortcut_count > MAX_SHORTCUTS)
            return "the package declares " + std::to_string(installer.shortcut_count) + " shortcuts, more than " +
                   std::to_string(MAX_SHORTCUTS);
        if (installer.package.last_status < 0) return describe_bzip2_status(installer.package.last_status);
        return "the header or the shortcut table is cut short";
    }
    return {};
}

}  // namespace

PackageWalk::PackageWalk(std::string installer_path, const CodePage& code_page)
    : installer_path_(std::move(installer_path)), code_page_(code_page) {
    FILE* file = fopen(installer_path_.c_str(), "rb");
    if (!file) fail(std::string("cannot open: ") + strerror(errno));
    std::optional<StubImage> image = read_stub_image(file);
    fseek(file, 0, SEEK_END);
    file_size_ = uint64_t(ftell(file));
    fclose(file);
    if (!image) fail("not an installer: its stub has no PACKAGE_OFFSET");
    package_offset_ = image->package_offset;
    certificate_table_ = image->certificate_table;

    PackageOpenResult result = open_package_file(installer_path_.c_str(), package_offset_);
    if (result != PACKAGE_OPENED) {
        std::string what = describe_open_failure(result, package_offset_, file_size_);
        close_package();
        fail(what);
    }
}

PackageWalk::~PackageWalk() { close_package(); }

void PackageWalk::fail(const std::string& what) const { throw CommandError(EXIT_BAD_DATA, installer_path_, what); }

void PackageWalk::read(void* destination, uint32_t length, const std::string& field) {
    if (length == 0) return;
    // The library must not be called after the end of its stream: that is an error of its own.
    if (stream_ended_) fail("the package ends inside " + field);
    uint32_t delivered = read_package_bytes(destination, length);
    int status = installer.package.last_status;
    if (status == BZ_STREAM_END) stream_ended_ = true;
    if (status < 0) fail(describe_bzip2_status(status));
    if (delivered != length) fail("the package ends inside " + field);
}

std::string PackageWalk::read_name(const std::string& field) {
    unsigned char length[2];
    read(length, sizeof length, field);
    std::string name(load_little_endian(length, 2), '\0');
    read(name.data(), uint32_t(name.size()), field);
    // The installer sees a name up to its first zero byte, and so does everything here.
    name.resize(strlen(name.c_str()));
    if (!is_plain_record_name(name.c_str()))
        fail(field + " \"" + code_page_.decode(name) + "\" in " + (folders_.empty() ? "the top folder" : folder_path()) +
             " is not a plain name");
    return name;
}

std::string PackageWalk::folder_path() const {
    std::string path;
    for (const std::string& folder : folders_) path += (path.empty() ? "" : "/") + folder;
    return path;
}

std::string PackageWalk::path_of(const std::string& name) const {
    return folders_.empty() ? name : folder_path() + "/" + name;
}

WalkResult PackageWalk::walk(RecordVisitor& visitor, Reporter& reporter) {
    WalkResult result;
    reporter.begin_progress(installer.package_total);
    while (!stream_ended_) {
        unsigned char kind;
        if (read_package_bytes(&kind, 1) == 0) {
            if (installer.package.last_status != BZ_STREAM_END) fail(describe_bzip2_status(installer.package.last_status));
            stream_ended_ = true;
            break;
        }
        if (installer.package.last_status == BZ_STREAM_END) stream_ended_ = true;

        if (kind == RECORD_FILE) {
            walk_file(visitor, reporter, result);
        } else if (kind == RECORD_DIRECTORY) {
            std::string name = read_name("a directory name");
            std::string path = path_of(code_page_.decode(name));
            reporter.verbose(path + "/");
            visitor.enter_directory(name, path);
            folders_.push_back(code_page_.decode(name));
            ++result.directories;
        } else if (kind == RECORD_PARENT) {
            if (folders_.empty()) fail("a RECORD_PARENT leads above the top of the tree");
            visitor.leave_directory();
            folders_.pop_back();
        }
        // Every other kind byte is a record of its own that the installer skips.
    }
    reporter.end_progress();

    if (!folders_.empty())
        fail("the records end in " + folder_path() + ", with RECORD_PARENT missing for " +
             std::to_string(folders_.size()) + " RECORD_DIRECTORY");
    if (result.content_bytes != installer.package_total)
        fail("package_total is " + std::to_string(installer.package_total) + " but the files hold " +
             std::to_string(result.content_bytes) + " bytes");
    measure_stream_end(result);
    return result;
}

void PackageWalk::walk_file(RecordVisitor& visitor, Reporter& reporter, WalkResult& result) {
    unsigned char size_field[4];
    read(size_field, sizeof size_field, "a file record's size");
    uint32_t size = load_little_endian(size_field, 4);
    std::string name = read_name("a file name");
    std::string path = path_of(code_page_.decode(name));
    reporter.verbose(path);
    visitor.begin_file(name, path, size);
    char buffer[EXTRACT_CHUNK_SIZE];
    const std::string field = "the content of " + path;
    for (uint32_t left = size; left > 0;) {
        uint32_t chunk = std::min(left, EXTRACT_CHUNK_SIZE);
        read(buffer, chunk, field);
        visitor.file_data(buffer, chunk);
        reporter.advance(chunk);
        left -= chunk;
    }
    visitor.end_file();
    ++result.files;
    result.content_bytes += size;
}

void PackageWalk::measure_stream_end(WalkResult& result) const {
    // The library reads ahead; what it holds unused lies behind the end of the stream.
    void* unused = nullptr;
    int unused_count = 0;
    int status;
    BZ2_bzReadGetUnused(&status, installer.package.reader, &unused, &unused_count);
    uint64_t stream_end = uint64_t(ftell(installer.package.file)) - uint64_t(status == BZ_OK ? unused_count : 0);
    result.package_bytes = stream_end - package_offset_;
    result.trailing_bytes = file_size_ - stream_end;
    // Signing appends the certificate table behind the package, as the last part of the file.
    if (result.trailing_bytes > 0 && is_certificate_table_after(certificate_table_, stream_end, file_size_)) {
        result.signature_bytes = certificate_table_.size;
        result.trailing_bytes = 0;
    }
}

std::string describe_signature(uint64_t signature_bytes) {
    return std::to_string(signature_bytes) + " bytes of Authenticode signature";
}
