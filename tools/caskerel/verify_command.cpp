// caskerel verify: decodes the whole package and writes nothing. The checks are the walk's.
#include "tools/caskerel/commands.h"
#include "tools/caskerel/json_output.h"
#include "tools/caskerel/package_walk.h"

// Decodes every record of the installer's package with a visitor that does nothing, so only the
// walk's own checks can fail. It warns about bytes after the package, then prints either the
// counts as JSON or a one-line verdict with the same counts.
void run_verify(const std::string& installer_path, const CodePage& code_page, Reporter& reporter, bool json) {
    PackageWalk walk(installer_path, code_page);
    RecordVisitor checks_only;
    WalkResult result = walk.walk(checks_only, reporter);
    if (result.trailing_bytes > 0)
        reporter.warning(installer_path, std::to_string(result.trailing_bytes) +
                                             " bytes follow the package; the installer never reads them");
    if (json) {
        // The counts are cast to int64_t because TOML integers are signed 64-bit values.
        print_json(toml::table{{"installer", json_text(installer_path)},
                               {"files", int64_t(result.files)},
                               {"directories", int64_t(result.directories)},
                               {"content_bytes", int64_t(result.content_bytes)},
                               {"package_bytes", int64_t(result.package_bytes)},
                               {"trailing_bytes", int64_t(result.trailing_bytes)},
                               {"signature_bytes", int64_t(result.signature_bytes)}});
        return;
    }
    std::string verdict = installer_path + " is sound";
    // A signature is only described here; whether it is present does not change the verdict that
    // the package is sound.
    if (result.signature_bytes > 0) verdict += " and signed (" + describe_signature(result.signature_bytes) + ")";
    reporter.summary(verdict,
                     {result.files, result.directories, result.content_bytes, result.package_bytes});
}
