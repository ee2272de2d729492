#include "tools/caskerel/stub_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "package/stub_image.h"
#include "tools/caskerel/command_error.h"
#include "tools/caskerel/program_folder.h"

std::string default_stub_path() { return beside_caskerel("caskerel-stub.exe"); }

std::string read_stub(const std::string& path) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) throw CommandError(EXIT_BAD_DATA, path, std::string("cannot read the stub: ") + strerror(errno));
    std::optional<StubImage> image = read_stub_image(file);
    std::string bytes;
    if (image && fseek(file, 0, SEEK_SET) == 0) {
        char buffer[64 * 1024];
        for (size_t got; (got = fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
    }
    bool read_failed = ferror(file);
    fclose(file);

    if (!image) throw CommandError(EXIT_BAD_DATA, path, "not an installer stub: no PACKAGE_OFFSET section");
    if (read_failed) throw CommandError(EXIT_BAD_DATA, path, "cannot read the stub");
    if (image->package_offset != bytes.size())
        throw CommandError(EXIT_BAD_DATA, path,
                           "PACKAGE_OFFSET is " + std::to_string(image->package_offset) + " but the stub is " +
                               std::to_string(bytes.size()) + " bytes long; a package behind it would not be found");
    return bytes;
}
