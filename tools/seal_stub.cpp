// seal-stub STUB: writes the stub's own file size into its PACKAGE_OFFSET, so that a package
// appended to the file is found, and checks the result. Part of the build, not for users.
#include <cstdio>

#include "package/little_endian.h"
#include "package/stub_image.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: seal-stub STUB\n");
        return 1;
    }
    const char* path = argv[1];
    FILE* file = fopen(path, "r+b");
    if (!file) {
        perror(path);
        return 1;
    }
    std::optional<StubImage> image = read_stub_image(file);
    if (!image) {
        fprintf(stderr, "seal-stub: %s: no PACKAGE_OFFSET section\n", path);
        return 1;
    }
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    unsigned char value[4];
    store_little_endian(uint32_t(size), value, 4);
    bool written = fseek(file, long(image->field_position), SEEK_SET) == 0 && fwrite(value, 1, 4, file) == 4;
    if (fclose(file) != 0 || !written) {
        fprintf(stderr, "seal-stub: %s: cannot write PACKAGE_OFFSET\n", path);
        return 1;
    }

    // Read it back as any package builder will.
    file = fopen(path, "rb");
    long sealed_size = -1;
    if (file) {
        image = read_stub_image(file);
        fseek(file, 0, SEEK_END);
        sealed_size = ftell(file);
        fclose(file);
    }
    if (!file || !image || long(image->package_offset) != sealed_size || sealed_size != size) {
        fprintf(stderr, "seal-stub: %s: PACKAGE_OFFSET does not match the file size %ld\n", path, size);
        return 1;
    }
    return 0;
}
