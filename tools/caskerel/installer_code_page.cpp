#include "tools/caskerel/installer_code_page.h"

#include <cstdio>

#include "package/little_endian.h"
#include "package/program_resources.h"
#include "package/stub_image.h"
#include "tools/caskerel/command_error.h"
#include "tools/caskerel/program_image.h"
#include "tools/caskerel/stub_file.h"

unsigned installer_code_page(const std::string& installer_path) {
    FILE* file = fopen(installer_path.c_str(), "rb");
    if (!file) return UNNAMED_CODE_PAGE;
    std::optional<StubImage> image = read_stub_image(file);
    std::string stub;
    if (image && image->package_offset <= MAX_PROGRAM_SIZE && fseek(file, 0, SEEK_SET) == 0) {
        stub.resize(image->package_offset);
        stub.resize(fread(stub.data(), 1, stub.size(), file));
    }
    fclose(file);
    if (!image || stub.size() != image->package_offset || stub.empty()) return UNNAMED_CODE_PAGE;

    std::vector<Resource> resources = ProgramImage(installer_path, std::move(stub)).resources();
    const Resource* record =
        find_resource(resources, resource_number(RESOURCE_DATA), resource_name(CODE_PAGE_RESOURCE_NAME));
    if (!record) return UNNAMED_CODE_PAGE;
    if (record->data.size() != CODE_PAGE_RECORD_SIZE)
        throw CommandError(EXIT_BAD_DATA, installer_path, "its code page record is damaged");
    return load_little_endian(reinterpret_cast<const unsigned char*>(record->data.data()), 4);
}
