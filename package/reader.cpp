#include "package/reader.h"

#include <cstdlib>

#include "install/installer_state.h"
#include "package/format.h"
#include "package/little_endian.h"

namespace {

void read_shortcut(ShortcutEntry& entry) {
    entry.link_path = read_package_string();
    entry.target_path = read_package_string();
    entry.working_dir = read_package_string();
    entry.arguments = read_package_string();
    entry.description = read_package_string();
}

}  // namespace

PackageOpenResult open_package_file(const char* path, uint32_t offset) {
    PackageStream& stream = installer.package;
    stream.file = fopen(path, "rb");
    if (!stream.file) return PACKAGE_NOT_READABLE;
    // bzip2 asks for 5000 bytes at a time, which through the C runtime's 4 KB buffer are two
    // reads of the file each: system calls, dear under Wine.
    setvbuf(stream.file, nullptr, _IOFBF, PACKAGE_FILE_BUFFER_SIZE);

    // The C runtime lets a seek pass the end of the file, so a stub without a package is found
    // by the missing total rather than by the position.
    fseek(stream.file, long(offset), SEEK_SET);
    unsigned char total[4];
    if (ftell(stream.file) != long(offset) || fread(total, 1, sizeof total, stream.file) != sizeof total)
        return PACKAGE_MISSING;
    installer.package_total = load_little_endian(total, 4);

    stream.reader = BZ2_bzReadOpen(&stream.last_status, stream.file, 0, 1, nullptr, 0);
    if (!stream.reader) return PACKAGE_DAMAGED;

    PackageHeader& header = installer.header;
    header.product_name = read_package_string();
    header.install_dir = read_package_string();
    header.run_command = read_package_string();
    header.web_address = read_package_string();
    header.publisher = read_package_string();

    installer.shortcut_count = int32_t(read_package_u32());
    if (installer.shortcut_count > MAX_SHORTCUTS) return PACKAGE_DAMAGED;
    for (int32_t i = 0; i < installer.shortcut_count && !stream.incomplete; ++i)
        read_shortcut(installer.shortcut_table[i]);

    return stream.incomplete ? PACKAGE_DAMAGED : PACKAGE_OPENED;
}

uint32_t read_package_bytes(void* destination, uint32_t length) {
    PackageStream& stream = installer.package;
    if (length == 0) {
        stream.last_status = BZ_OK;
        return 0;
    }
    if (stream.failed_status != BZ_OK) {
        stream.last_status = stream.failed_status;
        stream.incomplete = true;
        return 0;
    }
    uint32_t delivered = uint32_t(BZ2_bzRead(&stream.last_status, stream.reader, destination, int(length)));
    if (stream.last_status < 0) stream.failed_status = stream.last_status;
    if (delivered != length) stream.incomplete = true;
    return delivered;
}

uint32_t read_package_u32() {
    unsigned char bytes[4] = {0, 0, 0, 0};
    read_package_bytes(bytes, sizeof bytes);
    return load_little_endian(bytes, 4);
}

char* read_package_string() {
    unsigned char length_field[2];
    uint32_t length = 0;
    if (read_package_bytes(length_field, sizeof length_field) == sizeof length_field)
        length = load_little_endian(length_field, 2);

    char* text = static_cast<char*>(malloc(length + 1));
    if (!text) {
        PackageStream& stream = installer.package;
        stream.last_status = stream.failed_status = BZ_MEM_ERROR;
        stream.incomplete = true;
        return nullptr;
    }
    text[read_package_bytes(text, length)] = '\0';
    return text;
}

void close_package() {
    PackageStream& stream = installer.package;
    if (stream.reader) BZ2_bzReadClose(&stream.last_status, stream.reader);
    if (stream.file) fclose(stream.file);
    stream.reader = nullptr;
    stream.file = nullptr;
}
