// Any file as a program whose resources caskerel reads (a stub, an installer) and rewrites
// (caskerel build): whatever is wrong must come out as the command's own error, never as a crash
// or another exception; a program it rewrote must hold exactly the resources it wrote; and the
// installer's walk of a version resource stays inside it.
#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>

#include "package/program_resources.h"
#include "package/version_info.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/caskerel/command_error.h"
#include "tools/caskerel/icon_file.h"
#include "tools/caskerel/program_image.h"

namespace {

void walk_versions(const std::vector<Resource>& resources) {
    for (const Resource& resource : resources) {
        if (!(resource.type == resource_number(RESOURCE_VERSION))) continue;
        VersionString found;
        if (find_version_string(reinterpret_cast<const unsigned char*>(resource.data.data()), resource.data.size(),
                                "ProductVersion", found) &&
            (found.offset % 2 != 0 || found.offset + 2 * found.units > resource.data.size()))
            fuzz_fail("the version walk found a string outside its resource");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        ProgramImage image("fuzz.exe", std::string(reinterpret_cast<const char*>(data), size));
        std::vector<Resource> resources = image.resources();
        walk_versions(resources);
        try {
            icon_of_program(resources, "fuzz.exe");
        } catch (const CommandError&) {
        }
        std::erase_if(resources, [](const Resource& r) { return r.name == resource_name("FUZZ"); });
        resources.push_back({resource_number(RESOURCE_DATA), resource_name("FUZZ"), 0, "added"});
        image.replace_resources(resources);
        std::sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
            return std::tie(a.type, a.name, a.language) < std::tie(b.type, b.name, b.language);
        });
        if (ProgramImage("fuzz.exe", image.take_bytes()).resources() != resources)
            fuzz_fail("the rewritten program does not hold the resources written");
    } catch (const CommandError&) {
    }
    return 0;
}
