// Any text as caskerel.toml: the manifest is read and its strings converted for the package;
// whatever is wrong must come out as the command's own error, never as a crash or another
// exception.
#include <cstdint>
#include <string>

#include "tools/caskerel/command_error.h"
#include "tools/caskerel/manifest.h"
#include "tools/caskerel/package_text.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_scratch() + "/caskerel.toml";
    write_whole_file(path, {reinterpret_cast<const char*>(data), size});
    try {
        Manifest manifest = load_manifest(path);
        CodePage code_page = require_code_page(manifest.code_page, EXIT_BAD_DATA, path);
        encode_package_text(manifest, path, code_page);
    } catch (const CommandError&) {
    }
    return 0;
}
