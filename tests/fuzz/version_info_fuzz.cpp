// Any bytes as the version resource of a running installer: its walk finds a string inside them,
// or nothing.
#include <cstdint>

#include "package/version_info.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const char* key : {"ProductVersion", "CompanyName", ""}) {
        VersionString found;
        if (find_version_string(data, size, key, found) &&
            (found.offset % 2 != 0 || found.offset + 2 * found.units > size))
            fuzz_fail(std::string("the walk found ") + key + " outside the resource");
    }
    return 0;
}
