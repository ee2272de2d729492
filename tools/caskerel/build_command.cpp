// caskerel build: a manifest and a folder in, an installer out. Everything is checked first;
// then the stub, given the product's resources, is written and the records are streamed
// through the compressor, one file chunk at a time.
#include <cerrno>
#include <cstring>

#include "package/writer.h"
#include "tools/caskerel/command_error.h"
#include "tools/caskerel/commands.h"
#include "tools/caskerel/exclusion_report.h"
#include "tools/caskerel/output_file.h"
#include "tools/caskerel/pe_checksum.h"
#include "tools/caskerel/product_identity.h"
#include "tools/caskerel/package_text.h"
#include "tools/caskerel/source_tree.h"
#include "tools/caskerel/stub_file.h"
#include "tools/caskerel/uninstaller_file.h"

namespace {

constexpr size_t COPY_CHUNK_SIZE = 64 * 1024;

class RecordStreamer {
public:
    RecordStreamer(PackageWriter& writer, Reporter& reporter) : writer_(writer), reporter_(reporter) {}

    void write(const std::vector<SourceEntry>& entries) {
        for (const SourceEntry& entry : entries) {
            if (reporter_.is_verbose()) reporter_.verbose(entry.path.string() + packing_changes(entry));
            if (entry.is_directory) {
                writer_.directory(entry.package_name);
                write(entry.children);
                writer_.parent();
            } else {
                writer_.file_record(entry.package_name, entry.size);
                copy_content(entry);
            }
        }
    }

private:
    // What the package does not keep of the entry, for -v: " (...)", or nothing.
    static std::string packing_changes(const SourceEntry& entry) {
        std::string changes;
        if (entry.link_target) changes = "a symbolic link, stored as a copy of " + *entry.link_target;
        if (entry.executable) changes += (changes.empty() ? "" : "; ") + std::string("its executable bit not kept");
        return changes.empty() ? "" : " (" + changes + ")";
    }

    // The size went into the record before the content is read; a file that changed since
    // the first pass would break the package, so it fails the build.
    void copy_content(const SourceEntry& entry) {
        if (entry.content) {
            writer_.bytes(*entry.content);
            reporter_.advance(entry.content->size());
            return;
        }
        FILE* file = fopen(entry.path.c_str(), "rb");
        if (!file) throw CommandError(EXIT_BAD_DATA, entry.path.string(), std::string("cannot read: ") + strerror(errno));
        uint64_t copied = 0;
        for (size_t got; copied < entry.size && (got = fread(buffer_, 1, sizeof buffer_, file)) > 0;) {
            got = std::min<uint64_t>(got, entry.size - copied);
            writer_.bytes(buffer_, got);
            copied += got;
            reporter_.advance(got);
        }
        bool grew = copied == entry.size && fgetc(file) != EOF;
        fclose(file);
        if (copied != entry.size || grew)
            throw CommandError(EXIT_BAD_DATA, entry.path.string(), "changed while the installer was being built");
    }

    PackageWriter& writer_;
    Reporter& reporter_;
    char buffer_[COPY_CHUNK_SIZE];
};

}  // namespace

void run_build(const BuildOptions& options, Reporter& reporter) {
    Manifest manifest = load_manifest(options.manifest_path, options.keys);
    CodePage code_page = options.keys.code_page ? require_code_page(manifest.code_page, EXIT_USAGE, "--code-page")
                                           : require_code_page(manifest.code_page, EXIT_BAD_DATA, options.manifest_path);
    PackageText text = encode_package_text(manifest, options.manifest_path, code_page);
    if (manifest.version && manifest.version->numbers_given == 0)
        reporter.warning(options.keys.version ? "--version" : options.manifest_path,
                         "version \"" + manifest.version->text + "\" begins with no number: its file version is 0.0.0.0");
    ExcludePatterns excludes(manifest.exclude);
    SourceTree tree = scan_source_tree(manifest.source, code_page, excludes, options.output_path);
    report_exclusions(tree, excludes, manifest, options.manifest_path, reporter);
    std::string stub_path = options.stub_path.empty() ? companion_path("caskerel-stub.exe") : options.stub_path;
    ProgramImage stub(stub_path, read_stub(stub_path));
    ProductIdentity identity = product_identity(manifest, options.manifest_path, code_page.number(),
                                                has_text_beyond_ascii(text, tree), stub);
    if (manifest.uninstaller)
        add_uninstaller(tree, manifest.source, companion_path("caskerel-uninstall.exe"), identity, reporter);
    give_identity(stub, identity, identity.installer_version);
    uint32_t checksum_position = stub.checksum_position();
    std::string stub_bytes = stub.take_bytes();
    seal_package_offset(stub_bytes);

    OutputFile output(options.output_path);
    bool written = fwrite(stub_bytes.data(), 1, stub_bytes.size(), output.stream()) == stub_bytes.size();
    PackageWriter writer(output.stream(), tree.total_bytes, options.block_size, options.jobs);
    writer.header(text.header);
    writer.u32(uint32_t(text.shortcuts.size()));
    for (const ShortcutText& shortcut : text.shortcuts) writer.shortcut(shortcut);
    reporter.begin_progress(tree.total_bytes);
    RecordStreamer(writer, reporter).write(tree.top);
    reporter.end_progress();
    // The checksum covers the whole file, so it is known only now; reading the file back from
    // the system's cache costs a small part of compressing it.
    if (!writer.finish() || !written || !seal_file_checksum(fileno(output.stream()), checksum_position))
        throw CommandError(EXIT_BAD_DATA, options.output_path, std::string("cannot write: ") + strerror(errno));
    output.commit();

    reporter.summary(options.output_path,
                     {tree.files, tree.directories, tree.total_bytes, sizeof(uint32_t) + writer.compressed_bytes(),
                      tree.excluded.size(), true, tree.links_copied, tree.executable_files});
}
