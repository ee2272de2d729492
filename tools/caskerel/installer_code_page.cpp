/*
 * Finds the code page record among the installer stub's resources, checks its size, and reads its
 * first four bytes as a little-endian number.
 */
#include "tools/caskerel/installer_code_page.h"

#include "package/little_endian.h"
#include "package/program_resources.h"
#include "tools/caskerel/command_error.h"
#include "tools/caskerel/installer_resources.h"

unsigned installer_code_page(const std::string& installer_path) {
    std::vector<Resource> resources = installer_resources(installer_path);
    const Resource* record =
        find_resource(resources, resource_number(RESOURCE_DATA), resource_name(CODE_PAGE_RESOURCE_NAME));
    // An installer without resources yields no record, so it also falls back to UNNAMED_CODE_PAGE.
    if (!record) return UNNAMED_CODE_PAGE;
    if (record->data.size() != CODE_PAGE_RECORD_SIZE)
        throw CommandError(EXIT_BAD_DATA, installer_path, "its code page record is damaged");
    return load_little_endian(reinterpret_cast<const unsigned char*>(record->data.data()), 4);
}
