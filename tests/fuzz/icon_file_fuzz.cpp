// Any file as the icon of a manifest: it is refused with the command's own error, or its
// pictures, written as a program's icon resources, read back as they were.
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "tools/caskerel/command_error.h"
#include "tools/caskerel/icon_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_scratch() + "/icon.ico";
    write_whole_file(path, {reinterpret_cast<const char*>(data), size});
    try {
        std::vector<IconImage> images = read_icon_files({path});
        std::vector<IconImage> again = icon_of_program(icon_resources(images, u"A"), "program");
        if (again.size() != images.size()) fuzz_fail("the icon's pictures were not read back");
        for (size_t i = 0; i < images.size(); ++i)
            if (again[i].data != images[i].data || again[i].width != images[i].width ||
                again[i].height != images[i].height || again[i].bit_count != images[i].bit_count ||
                images[i].width == 0 || images[i].width > 256 || images[i].height == 0 || images[i].height > 256)
                fuzz_fail("picture " + std::to_string(i + 1) + " was not read back as written");
    } catch (const CommandError&) {
    }
    return 0;
}
