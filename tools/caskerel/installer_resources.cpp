/*
 * Reads an installer's stub, the bytes before its package, and gives the resources of that program
 * image. It also turns the ProductVersion string of the version resource from UTF-16LE into UTF-8.
 * read_stub_image finds where the package begins. The stub is read whole into memory and handed to
 * ProgramImage, which parses its resources.
 */
#include "tools/caskerel/installer_resources.h"

#include <cstdio>

#include "package/little_endian.h"
#include "package/program_resources.h"
#include "package/stub_image.h"
#include "package/version_info.h"
#include "tools/caskerel/program_image.h"
#include "tools/caskerel/stub_file.h"

namespace {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Encodes one code point in one to four bytes, chosen by its range; e.g. U+00E9 gives 0xC0|3 and
// 0x80|0x29, that is C3 A9.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// UTF-16LE as UTF-8; a surrogate without its partner is the replacement character.
std::string utf8_of_utf16(const unsigned char* text, size_t units) {
    std::string out;
    for (size_t i = 0; i < units; ++i) {
        char32_t unit = char32_t(load_little_endian(text + 2 * i, 2));
        char32_t next = i + 1 < units ? char32_t(load_little_endian(text + 2 * i + 2, 2)) : 0;
        // A high surrogate followed by a low one is one code point, and both units are consumed:
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A high surrogate in the last
        // unit sees next as 0 and becomes U+FFFD.
        if (unit >= 0xD800 && unit < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
            ++i;
        } else {
            append_utf8(out, unit >= 0xD800 && unit < 0xE000 ? REPLACEMENT_CHARACTER : unit);
        }
    }
    return out;
}

}  // namespace

std::vector<Resource> installer_resources(const std::string& installer_path) {
    FILE* file = fopen(installer_path.c_str(), "rb");
    if (!file) return {};
    std::optional<StubImage> image = read_stub_image(file);
    std::string stub;
    // Only a package offset within MAX_PROGRAM_SIZE is read. The stub then shrinks to what fread
    // returned, so a cut file leaves it shorter than the offset.
    if (image && image->package_offset <= MAX_PROGRAM_SIZE && fseek(file, 0, SEEK_SET) == 0) {
        stub.resize(image->package_offset);
        stub.resize(fread(stub.data(), 1, stub.size(), file));
    }
    fclose(file);
    // No file, no stub image, a short read or an empty stub all give no resources rather than an
    // error.
    if (!image || stub.size() != image->package_offset || stub.empty()) return {};
    return ProgramImage(installer_path, std::move(stub)).resources();
}

std::optional<std::string> installer_version(const std::vector<Resource>& resources) {
    const Resource* resource =
        find_resource(resources, resource_number(RESOURCE_VERSION), resource_number(VERSION_RESOURCE_NUMBER));
    if (!resource) return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(resource->data.data());
    VersionString version;
    if (!find_version_string(bytes, resource->data.size(), "ProductVersion", version)) return std::nullopt;
    return utf8_of_utf16(bytes + version.offset, version.units);
}
