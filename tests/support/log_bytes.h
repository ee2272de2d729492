#pragma once

#include <string>
#include <utility>
#include <vector>

using LogEntries = std::vector<std::pair<int, std::string>>;

// The bytes of "__uninst.dat" holding these entries, newest first.
inline std::string log_bytes(const LogEntries& entries) {
    std::string bytes;
    for (const auto& [kind, path] : entries) {
        bytes += char(kind);
        bytes += char(path.size() & 0xFF);
        bytes += char(path.size() >> 8);
        bytes += path;
    }
    return bytes;
}
