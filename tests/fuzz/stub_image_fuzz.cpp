// Any file as a stub: caskerel reads PACKAGE_OFFSET from whatever file it is given. The result,
// when there is one, must lie inside the file.
#include <cstdint>
#include <cstdio>

#include "package/stub_image.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file) fuzz_fail("fmemopen failed");
    std::optional<StubImage> image = read_stub_image(file);
    fclose(file);
    if (image && uint64_t(image->field_position) + 4 > size) fuzz_fail("PACKAGE_OFFSET read from outside the file");
    return 0;
}
