// Reads an installer's package with the installer's own reader (package/reader) and walks its
// records once, checking what the installer relies on. list, extract and verify are visitors
// of this one walk.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "package/records.h"
#include "package/stub_image.h"
#include "tools/caskerel/code_page.h"
#include "tools/caskerel/reporter.h"

// Where a record lies: its name as the package holds it (in the package's code page, as the
// installer sees it) and in UTF-8 (as this machine writes it), and the folder it is in (UTF-8,
// '/' between names, empty at the top). Both names have passed the name rule.
struct RecordPlace {
    const std::string& package_name;
    const std::string& name;
    const std::string& folder;
    std::string path() const { return folder.empty() ? name : folder + "/" + name; }
};

// Sees each record once it has passed the walk's checks. The walk costs the same for every
// record however deep it lies: a visitor that wants the whole path makes it.
class RecordVisitor {
public:
    virtual ~RecordVisitor() = default;
    virtual void enter_directory(const RecordPlace& /*place*/) {}
    virtual void leave_directory() {}
    virtual void begin_file(const RecordPlace& /*place*/, uint32_t /*size*/) {}
    virtual void file_data(const char* /*data*/, size_t /*size*/) {}
    virtual void end_file() {}
};

struct WalkResult {
    uint64_t files = 0;
    uint64_t directories = 0;
    uint64_t content_bytes = 0;  // the sum of the file sizes
    uint64_t package_bytes = 0;  // package_total and the compressed stream
    uint64_t trailing_bytes = 0;  // after the end of the stream, which the installer ignores
    // The size of the Authenticode certificate table when that, aligned, is all that follows
    // the stream (then trailing_bytes is 0). caskerel names the signature; it does not check it.
    uint64_t signature_bytes = 0;
};

// "N bytes of Authenticode signature"
std::string describe_signature(uint64_t signature_bytes);

class PackageWalk {
public:
    // Opens the package at the PACKAGE_OFFSET that the installer's stub carries and reads its
    // header and shortcuts. Throws a CommandError naming the problem when it cannot.
    PackageWalk(std::string installer_path, const CodePage& code_page);
    PackageWalk(const PackageWalk&) = delete;
    PackageWalk& operator=(const PackageWalk&) = delete;

    uint32_t package_total() const { return package_.package_total; }
    const PackageHeader& header() const { return package_.head.header; }
    // The shortcut table's entries, as many as shortcut_count announces (none for zero or less).
    std::span<const ShortcutEntry> shortcuts() const;

    // Walks the records to the end of the stream. Throws a CommandError at the first problem:
    // damaged or truncated compressed data, a record cut short, a name that is not plain, a
    // RECORD_PARENT above the top, directories left open at the end, or a package_total
    // that differs from the sum of the file sizes.
    WalkResult walk(RecordVisitor& visitor, Reporter& reporter);

private:
    [[noreturn]] void fail(const std::string& what) const;
    [[noreturn]] void fail_record(RecordRead read, const PackageRecord& record) const;
    std::string folder_name() const { return folder_.empty() ? "the top folder" : folder_; }
    // The record's name in UTF-8, held to the name rule too: it is the name written here.
    std::string decoded_name(const PackageRecord& record) const;
    void walk_file(const RecordPlace& place, uint32_t size, RecordVisitor& visitor, Reporter& reporter,
                   WalkResult& result);
    void measure_stream_end(WalkResult& result) const;

    // The stream and what the package holds ahead of its records, released together even
    // when opening throws half-way.
    struct OpenPackage {
        OpenPackage() = default;
        OpenPackage(const OpenPackage&) = delete;
        OpenPackage& operator=(const OpenPackage&) = delete;
        ~OpenPackage();
        PackageStream stream{};
        uint32_t package_total = 0;
        PackageHead head{};
    };

    std::string installer_path_;
    const CodePage& code_page_;
    uint32_t package_offset_ = 0;
    CertificateTable certificate_table_;
    uint64_t file_size_ = 0;
    OpenPackage package_;
    std::string folder_;                 // the current directory, as RecordPlace::folder
    std::vector<size_t> folder_lengths_;  // folder_'s length in each directory above it
};
