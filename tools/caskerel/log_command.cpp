// caskerel log: an uninstall log, one entry a line, newest first as the file has them.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "install/uninstall_log.h"
#include "package/little_endian.h"
#include "tools/caskerel/command_error.h"
#include "tools/caskerel/commands.h"

namespace {

const char* kind_name(unsigned char kind) {
    switch (kind) {
    case LOG_FILE: return "file";
    case LOG_DIRECTORY: return "directory";
    case LOG_INSTALL_ROOT: return "root";
    case LOG_LINK_FOLDER: return "link-folder";
    default: return nullptr;
    }
}

}  // namespace

void run_log(const std::string& log_path, const CodePage& code_page) {
    std::ifstream in(log_path, std::ios::binary);
    if (!in) throw CommandError(EXIT_BAD_DATA, log_path, "cannot read");
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    // Each entry: kind (1 byte), path length (u16 LE), the path.
    for (size_t position = 0; position < bytes.size();) {
        const char* kind = kind_name(static_cast<unsigned char>(bytes[position]));
        if (!kind)
            throw CommandError(EXIT_BAD_DATA, log_path,
                               "unknown entry kind " + std::to_string(static_cast<unsigned char>(bytes[position])) +
                                   " at byte " + std::to_string(position));
        size_t left = bytes.size() - position;
        size_t length =
            left < 3 ? 0 : load_little_endian(reinterpret_cast<const unsigned char*>(bytes.data()) + position + 1, 2);
        if (left < 3 || left - 3 < length)
            throw CommandError(EXIT_BAD_DATA, log_path, "the entry at byte " + std::to_string(position) + " is cut short");
        printf("%-11s %s\n", kind, code_page.decode(std::string_view(bytes).substr(position + 3, length)).c_str());
        position += 3 + length;
    }
}
