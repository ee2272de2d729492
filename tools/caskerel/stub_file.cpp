/*
 * Locates caskerel's companion programs, loads a stub and checks it, and rewrites the stub's
 * package offset after it grows. read_stub accepts a stub only when its PACKAGE_OFFSET equals its
 * size, the place where a package appended to it would begin. Once a build has changed the stub's
 * bytes, seal_package_offset finds the same field again and writes the new size into it.
 */
#include "tools/caskerel/stub_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "package/little_endian.h"
#include "package/stub_image.h"
#include "tools/caskerel/command_error.h"

std::string companion_path(const char* file_name) {
    std::error_code error;
    // If the link cannot be read, the result is an empty path, and both candidates become relative
    // to the current directory.
    std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    std::filesystem::path beside = folder / file_name;
    if (std::filesystem::exists(beside, error)) return beside.string();
    // CASKEREL_DATA_FROM_BIN leads from the program's folder to the data folder, and
    // lexically_normal folds any ".." that it holds.
    return (folder / CASKEREL_DATA_FROM_BIN / file_name).lexically_normal().string();
}

std::string read_stub(const std::string& path) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) throw CommandError(EXIT_BAD_DATA, path, std::string("cannot read the stub: ") + strerror(errno));
    std::optional<StubImage> image = read_stub_image(file);
    std::string bytes;
    // read_stub_image moved the file position, so the file is rewound before its bytes are read.
    if (image && fseek(file, 0, SEEK_SET) == 0) {
        char buffer[64 * 1024];
        // Reading stops once the size passes the limit, so an oversized file costs at most one
        // extra buffer rather than a full read.
        for (size_t got; bytes.size() <= MAX_PROGRAM_SIZE && (got = fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.append(buffer, got);
    }
    // The error flag is taken before fclose; the checks that follow run after the file is closed,
    // so no throw leaves it open.
    bool read_failed = ferror(file);
    fclose(file);

    if (!image) throw CommandError(EXIT_BAD_DATA, path, "not an installer stub: no PACKAGE_OFFSET section");
    if (read_failed) throw CommandError(EXIT_BAD_DATA, path, "cannot read the stub");
    if (bytes.size() > MAX_PROGRAM_SIZE)
        throw CommandError(EXIT_BAD_DATA, path,
                           "the stub is more than the " + std::to_string(MAX_PROGRAM_SIZE) + " bytes caskerel reads");
    if (image->package_offset != bytes.size())
        throw CommandError(EXIT_BAD_DATA, path,
                           "PACKAGE_OFFSET is " + std::to_string(image->package_offset) + " but the stub is " +
                               std::to_string(bytes.size()) + " bytes long; a package behind it would not be found");
    return bytes;
}

void seal_package_offset(std::string& stub) {
    // The section that holds PACKAGE_OFFSET stays where it was; only its value changes.
    FILE* file = fmemopen(stub.data(), stub.size(), "rb");
    std::optional<StubImage> image = file ? read_stub_image(file) : std::nullopt;
    if (file) fclose(file);
    if (!image) throw std::runtime_error("the stub lost its PACKAGE_OFFSET");
    // The 4 bytes at field_position are overwritten in place, and no other byte changes.
    store_little_endian(uint32_t(stub.size()), reinterpret_cast<unsigned char*>(stub.data()) + image->field_position, 4);
}
