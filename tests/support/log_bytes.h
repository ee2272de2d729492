/*
 * Builds the bytes of an uninstall log file for tests. Entries are written in the order given,
 * each as a fixed-size head from store_log_entry_head holding its kind and path length, then the
 * path bytes with no terminator.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "package/uninstall_log_format.h"

using LogEntries = std::vector<std::pair<int, std::string>>;

// The bytes of "__uninst.dat" holding these entries, newest first.
inline std::string log_bytes(const LogEntries& entries) {
    std::string bytes;
    for (const auto& [kind, path] : entries) {
        unsigned char head[LOG_ENTRY_HEAD_SIZE];
        store_log_entry_head(kind, path.size(), head);
        bytes.append(reinterpret_cast<const char*>(head), sizeof head);
        bytes += path;
    }
    return bytes;
}
